/*
 * Reads what the journal needs to know of a table from Firebird's system tables, once per name,
 * and keeps it. structure() runs the column query first, and only a table with stored columns gets
 * its key, parents, integer, extended-type and client columns read, each by its own statement on
 * the shared transaction. parentsDAbord orders tables by those parents, and IdentifiantSql turns a
 * name into SQL text.
 */
#include "journal/StructureTable.h"

#include "firebird/Firebird.h"

#include <algorithm>

namespace {

// Views and computed columns are left out, so a view or an unknown name yields no columns, which
// structure() takes as a table that does not exist.
const char* const kSqlColonnes =
    "SELECT TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF "
    "JOIN RDB$FIELDS F ON (F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE) "
    "JOIN RDB$RELATIONS R ON (R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME) "
    "WHERE (RF.RDB$RELATION_NAME = :TABLE) AND (F.RDB$COMPUTED_BLR IS NULL) "
    "AND (R.RDB$VIEW_BLR IS NULL) ORDER BY RF.RDB$FIELD_POSITION";

// Only the listed type codes with a scale of zero count, so a scaled numeric stored in one of
// these types is left out.
const char* const kSqlEntieres =
    "SELECT TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF "
    "JOIN RDB$FIELDS F ON (F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE) "
    "WHERE (RF.RDB$RELATION_NAME = :TABLE) AND (F.RDB$FIELD_TYPE IN (7, 8, 16)) AND (F.RDB$FIELD_SCALE = 0)";

// RDB$FIELD_TYPE of Firebird 4's types: DECFLOAT(16) 24, DECFLOAT(34) 25, INT128 (and NUMERIC
// or DECIMAL above 18 digits) 26, TIME WITH TIME ZONE 28, TIMESTAMP WITH TIME ZONE 29.
const char* const kSqlEtendues =
    "SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_SCALE FROM RDB$RELATION_FIELDS RF "
    "JOIN RDB$FIELDS F ON (F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE) "
    "WHERE (RF.RDB$RELATION_NAME = :TABLE) AND (F.RDB$FIELD_TYPE IN (24, 25, 26, 28, 29))";

// Only the codes kSqlEtendues selects reach here, so the default stands for 29. Code 26 with a
// negative scale holds a fraction, and with a zero scale a whole number.
fb::TypeColonne typeEtendu(int typeChamp, int echelle)
{
    switch (typeChamp) {
    case 24:
    case 25:
        return fb::TypeColonne::DecFlottant;
    case 26:
        return echelle < 0 ? fb::TypeColonne::Decimal : fb::TypeColonne::Entier;
    case 28:
        return fb::TypeColonne::HeureZone;
    default:
        return fb::TypeColonne::HorodatageZone;
    }
}

const char* const kSqlCle =
    "SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS C "
    "JOIN RDB$INDEX_SEGMENTS S ON (S.RDB$INDEX_NAME = C.RDB$INDEX_NAME) "
    "WHERE (C.RDB$RELATION_NAME = :TABLE) AND (C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY') "
    "ORDER BY S.RDB$FIELD_POSITION";

const char* const kSqlParents =
    "SELECT DISTINCT TRIM(P.RDB$RELATION_NAME) FROM RDB$RELATION_CONSTRAINTS C "
    "JOIN RDB$REF_CONSTRAINTS RC ON (RC.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME) "
    "JOIN RDB$RELATION_CONSTRAINTS P ON (P.RDB$CONSTRAINT_NAME = RC.RDB$CONST_NAME_UQ) "
    "WHERE (C.RDB$RELATION_NAME = :TABLE) AND (C.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY')";

// The work table's client column is the tool's own; what it refers to is the club database's.
const char* const kSqlIndexClients =
    "SELECT FIRST 1 TRIM(I.RDB$FOREIGN_KEY) FROM RDB$INDICES I "
    "JOIN RDB$INDEX_SEGMENTS S ON (S.RDB$INDEX_NAME = I.RDB$INDEX_NAME) "
    "WHERE (I.RDB$RELATION_NAME = 'T_CLIENTS_PRESENTS') AND (S.RDB$FIELD_NAME = 'TCPR_IDCLI') "
    "AND (I.RDB$SEGMENT_COUNT = 1) AND (I.RDB$FOREIGN_KEY IS NOT NULL)";

// An active one-column index of the table that is, or refers to, the clients' unique index.
const char* const kSqlColonneClient =
    "SELECT FIRST 1 TRIM(S.RDB$FIELD_NAME), CAST(1 / NULLIF(I.RDB$STATISTICS, 0) AS BIGINT) FROM RDB$INDICES I "
    "JOIN RDB$INDEX_SEGMENTS S ON (S.RDB$INDEX_NAME = I.RDB$INDEX_NAME) "
    "WHERE (I.RDB$RELATION_NAME = :TABLE) AND (I.RDB$SEGMENT_COUNT = 1) "
    "AND (COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0) AND ((I.RDB$FOREIGN_KEY = :REF) OR (I.RDB$INDEX_NAME = :REF))";

// Binds the table as :TABLE and returns the first column of each row in the query's own order:
// position for columns, key order for the key.
QStringList lireNoms(fb::Database& base, fb::Transaction& tr, const char* sql, const QString& table)
{
    fb::Query q(base, tr);
    q.setSql(QLatin1String(sql));
    q.setParam(QStringLiteral("TABLE"), table);
    QStringList noms;
    for (q.execute(); !q.eof(); q.next())
        noms << q.asString(0);
    q.close();
    return noms;
}

} // namespace

StructuresTables::StructuresTables(fb::Database& base, fb::Transaction& transaction)
    : m_base(base), m_transaction(transaction)
{
}

// Each name is read once. Its result, even an empty one, is stored in m_lues, and the returned
// reference points into that map.
const StructureTable& StructuresTables::structure(const QString& table)
{
    auto it = m_lues.find(table);
    if (it != m_lues.end())
        return *it;
    StructureTable s;
    s.nom = table;
    s.colonnes = lireNoms(m_base, m_transaction, kSqlColonnes, table);
    // Without stored columns the table is taken as absent and none of the following queries run.
    if (!s.colonnes.isEmpty()) {
        s.cle = lireNoms(m_base, m_transaction, kSqlCle, table);
        s.parents = lireNoms(m_base, m_transaction, kSqlParents, table);
        // A foreign key to the table itself would keep parentsDAbord from ever finding it ready,
        // so it is dropped.
        s.parents.removeAll(table);
        s.entieres = lireNoms(m_base, m_transaction, kSqlEntieres, table);
        fb::Query q(m_base, m_transaction);
        q.setSql(QLatin1String(kSqlEtendues));
        q.setParam(QStringLiteral("TABLE"), table);
        for (q.execute(); !q.eof(); q.next())
            s.typesEtendus.insert(q.asString(0), typeEtendu(q.asInteger(1), q.asInteger(2)));
        q.close();
        // The client column is sought only when the work table's client column refers to an index.
        // The same query object is reused after its close.
        if (const QString ref = indexClients(); !ref.isEmpty()) {
            q.setSql(QLatin1String(kSqlColonneClient));
            q.setParam(QStringLiteral("TABLE"), table);
            q.setParam(QStringLiteral("REF"), ref);
            q.execute();
            if (!q.eof()) {
                s.colonneClient = q.asString(0);
                // The second value is 1 over the index's selectivity, with NULLIF keeping a zero
                // from being divided by. A selectivity of 0.001 gives 1000.
                s.clientsDistincts = q.asInt64(1);
            }
            q.close();
        }
    }
    return *m_lues.insert(table, s);
}

QString StructuresTables::indexClients()
{
    // The optional tells "not asked yet" from an empty answer. A missing foreign key stores the
    // empty string, so the query runs only once.
    if (!m_indexClients) {
        fb::Query q(m_base, m_transaction);
        q.setSql(QLatin1String(kSqlIndexClients));
        q.execute();
        m_indexClients = q.eof() ? QString() : q.asString(0);
        q.close();
    }
    return *m_indexClients;
}

QStringList StructuresTables::parentsDAbord(const QStringList& tables)
{
    QStringList ordre;
    QStringList restantes = tables;
    // Each pass takes the first remaining table none of whose parents remain. With A referring to
    // B, [A, B] gives B, then A.
    while (!restantes.isEmpty()) {
        bool avance = false;
        for (int i = 0; i < restantes.size(); ++i) {
            const QStringList& parents = structure(restantes.at(i)).parents;
            const bool pret = std::none_of(parents.cbegin(), parents.cend(), [&](const QString& p) {
                return restantes.contains(p);
            });
            if (pret) {
                ordre << restantes.takeAt(i);
                avance = true;
                break;
            }
        }
        // Nothing is ready, so the rest are caught in a cycle and keep their given order.
        if (!avance) {
            ordre << restantes;
            break;
        }
    }
    return ordre;
}

QString IdentifiantSql(const QString& nom)
{
    // Written for every row of the journal: a plain loop, no expression matching.
    const auto simple = [&nom] {
        // A bare name starts with an upper-case letter and holds only upper-case letters, digits,
        // _ and $. T_CLIENTS stays bare, while Nom or 1A is quoted.
        if (nom.isEmpty() || nom.front() < QLatin1Char('A') || nom.front() > QLatin1Char('Z'))
            return false;
        return std::all_of(nom.cbegin(), nom.cend(), [](QChar c) {
            return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                || c == QLatin1Char('_') || c == QLatin1Char('$');
        });
    };
    if (simple())
        return nom;
    QString t = nom;
    // Inner double quotes are doubled, so a"b becomes "a""b".
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}
