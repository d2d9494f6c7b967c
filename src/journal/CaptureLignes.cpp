#include "journal/CaptureLignes.h"

#include "journal/PreuveCapture.h"
#include "firebird/Firebird.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>

namespace {

// Keys looked for by one statement. On the 100,000-client bench the whole journal took about
// 15 % less time with 50 keys than with 200 or 500, and 10 spent it on statements instead.
constexpr int kLot = 50;

// The run's clients reach a table's rows through its index while they are at most one in
// kPartClients of the clients it holds (measured: the index costs about twenty times the pass
// per row read); without the index's statistics, while they are at most this many.
constexpr qint64 kPartClients = 20;
constexpr qint64 kClientsSansStatistiques = 1000;

// The lot's keys as a derived table "P" of one column K, one row per key, each cast to what a
// table's DB_KEY is. Joined on "L.RDB$DB_KEY = P.K", the engine reaches each row directly on
// every version. Neither "RDB$DB_KEY IN (...)" nor keys joined by OR will do: Firebird 5 sorts
// an IN list of binary strings byte by byte and searches it as if a DB_KEY compared the same
// way, and misses rows; it reads the whole table for the OR.
QString tableLot()
{
    QStringList m;
    for (int i = 0; i < kLot; ++i)
        m << QStringLiteral("SELECT CAST(:K%1 AS CHAR(8) CHARACTER SET OCTETS) K FROM RDB$DATABASE").arg(i);
    return QStringLiteral("(") + m.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") P");
}

QString listeColonnes(const StructureTable& s, const QString& prefixe = QString())
{
    QStringList c;
    for (const QString& n : s.colonnes)
        c << prefixe + IdentifiantSql(n);
    return c.join(QStringLiteral(", "));
}

// "(K1 = :K0 AND K2 = :K1)" for the row of rank `rang` in a lot, its parameters numbered on.
QString conditionCle(const StructureTable& s, int rang)
{
    QStringList c;
    const int premier = rang * int(s.cle.size());
    for (int i = 0; i < s.cle.size(); ++i)
        c << IdentifiantSql(s.cle.at(i)) + QStringLiteral(" = :K") + QString::number(premier + i);
    return QLatin1Char('(') + c.join(QStringLiteral(" AND ")) + QLatin1Char(')');
}

// Rows whose presence one statement checks: each takes one parameter per key column.
int lignesParLot(const StructureTable& s)
{
    return s.parDbKey() ? kLot : std::max<int>(1, kLot / int(s.cle.size()));
}

void poserCle(fb::Query& q, const LigneChangee& l, int rang)
{
    if (l.table->parDbKey()) {
        q.setParamBytes(QStringLiteral("K") + QString::number(rang), l.dbKey);
        return;
    }
    const QList<QByteArray> cle = l.valeursCle();
    const int premier = rang * int(cle.size());
    for (int i = 0; i < cle.size(); ++i)
        PoserCle(q, QStringLiteral("K") + QString::number(premier + i), cle.at(i),
                 l.table->entieres.contains(l.table->cle.at(i)));
}

} // namespace

// Where rows are read: "FROM …" with the table as L, and the conditions its rows meet.
struct CaptureLignes::Source
{
    QString depuis;
    QStringList conditions;

    QString sql(const QString& colonnes, const QString& condition = QString()) const
    {
        QStringList c = conditions;
        if (!condition.isEmpty())
            c.prepend(condition);
        return QStringLiteral("SELECT %1 %2").arg(colonnes, depuis)
               + (c.isEmpty() ? QString() : QStringLiteral(" WHERE ") + c.join(QStringLiteral(" AND ")));
    }
};

namespace {

QList<Cellule> lireImage(const fb::Query& q, int premiere, const StructureTable& s)
{
    QList<Cellule> image;
    const int nombre = int(s.colonnes.size());
    image.reserve(nombre);
    for (int i = 0; i < nombre; ++i) {
        image << Cellule::lire(q, premiere + i);
        if (s.typesEtendus.isEmpty())
            continue;
        if (const auto t = s.typesEtendus.find(s.colonnes.at(i)); t != s.typesEtendus.end())
            image.last().type = *t;
    }
    return image;
}

// A row before of the statements that select "RDB$DB_KEY, RDB$RECORD_VERSION" then every column.
LigneChangee lireAvant(const fb::Query& q, const StructureTable& s, LigneChangee::Nature nature)
{
    LigneChangee l;
    l.table = &s;
    l.nature = nature;
    l.dbKey = q.asExactBytes(0);
    l.versionAvant = q.asInt64(1);
    l.avant = lireImage(q, 2, s);
    return l;
}

// "SELECT L.RDB$DB_KEY, L.RDB$RECORD_VERSION[, columns] FROM (the lot's keys) P JOIN table L ..."
QString sqlParDbKeys(const StructureTable& s, bool colonnes)
{
    return QStringLiteral("SELECT L.RDB$DB_KEY, L.RDB$RECORD_VERSION%1 FROM %2 JOIN %3 L ON (L.RDB$DB_KEY = P.K)")
        .arg(colonnes ? QStringLiteral(", ") + listeColonnes(s, QStringLiteral("L.")) : QString(), tableLot(),
             IdentifiantSql(s.nom));
}

// The lot's DB_KEYs bound to such a statement; a short lot's other marks are null, which no
// row's DB_KEY equals.
void poserDbKeys(fb::Query& q, const QList<LigneChangee>& lot)
{
    for (int i = 0; i < kLot; ++i) {
        const QString marque = QStringLiteral("K") + QString::number(i);
        if (i < lot.size())
            q.setParamBytes(marque, lot.at(i).dbKey);
        else
            q.setParamNull(marque);
    }
}

} // namespace

QList<QByteArray> LigneChangee::valeursCle() const
{
    QList<QByteArray> cle;
    const QList<Cellule>& img = image();
    for (const QString& c : table->cle)
        cle << img.value(int(table->colonnes.indexOf(c))).octets;
    return cle;
}

QString LigneChangee::texteCle() const
{
    return table->parDbKey() ? litteraux::texteDbKey(dbKey) : litteraux::texteCle(valeursCle());
}

bool TableHorsJournal(const QString& table)
{
    return table == QLatin1String("T_CLIENTS_PRESENTS") || table.startsWith(QLatin1String("RDB$"))
        || table.startsWith(QLatin1String("MON$")) || table.startsWith(QLatin1String("SEC$"));
}

CaptureLignes::CaptureLignes(fb::Database& base, fb::Transaction& execution, StructuresTables& structures)
    : m_base(base), m_execution(execution), m_structures(structures)
{
}

qint64 CaptureLignes::numeroTransaction()
{
    fb::Query q(m_base, m_execution);
    q.setSql(QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE"));
    q.execute();
    const qint64 n = q.asInt64(0);
    q.close();
    return n;
}

QString ParcoursTable::texte() const
{
    QString t = QStringLiteral("%1 : %2 ligne(s), ").arg(table).arg(lignes);
    if (!parClients) {
        t += tropDeClients ? QStringLiteral("lecture entière (la plupart de ses clients)") : QStringLiteral("lecture entière");
    } else {
        t += QStringLiteral("par les clients");
        if (lectureEcrites || lectureAvant)
            t += QStringLiteral(", puis lecture entière (%1)")
                     .arg(lectureEcrites && lectureAvant ? QStringLiteral("écrites, supprimées")
                          : lectureEcrites              ? QStringLiteral("écrites")
                                                        : QStringLiteral("supprimées"));
    }
    return duree >= 0 ? t + QStringLiteral(", en %1 ms").arg(duree) : t;
}

void CaptureLignes::parClientsDuLot(std::optional<qint64> etiquette)
{
    m_parClients = true;
    m_etiquette = etiquette;
}

qint64 CaptureLignes::capturer(const QList<TableTouchee>& tables, RecepteurLignes& recepteur)
{
    m_parcours.clear();
    fb::Transaction vue(m_base);
    vue.setParams({QStringLiteral("read"), QStringLiteral("nowait"), QStringLiteral("rec_version"),
                   QStringLiteral("read_committed")});
    vue.start();
    qint64 n = 0;
    for (const TableTouchee& t : tables) {
        if (TableHorsJournal(t.nom))
            continue;
        QElapsedTimer duree;
        duree.start();
        const StructureTable& s = m_structures.structure(t.nom);
        if (!s.existe())
            continue;
        n += capturerTable(s, t, vue, recepteur);
        m_parcours.last().duree = duree.elapsed();
    }
    vue.commit();
    return n;
}

// Reaching a row through the index costs many times reading it in a pass over the table:
// when the run's clients hold more than a small share of the table's, the pass is cheaper.
bool CaptureLignes::parClientsMoinsCher(const StructureTable& s)
{
    if (!m_nombreClients) {
        fb::Query q(m_base, m_execution);
        q.setSql(QStringLiteral("SELECT COUNT(DISTINCT TCPR_IDCLI) FROM T_CLIENTS_PRESENTS")
                 + (m_etiquette ? QStringLiteral(" WHERE TCPR_IDCTR = ") + QString::number(*m_etiquette) : QString()));
        q.execute();
        m_nombreClients = q.asInt64(0);
        q.close();
    }
    if (s.clientsDistincts <= 0)
        return *m_nombreClients <= kClientsSansStatistiques;
    return *m_nombreClients * kPartClients <= s.clientsDistincts;
}

CaptureLignes::Source CaptureLignes::sourceClients(const StructureTable& s) const
{
    // The run's clients once each (the work table may name one twice), each reaching its rows
    // through the client column's index.
    const QString etiquette =
        m_etiquette ? QStringLiteral(" WHERE TCPR_IDCTR = ") + QString::number(*m_etiquette) : QString();
    return {QStringLiteral("FROM (SELECT DISTINCT TCPR_IDCLI FROM T_CLIENTS_PRESENTS%1) P JOIN %2 L ON (L.%3 = P.TCPR_IDCLI)")
                .arg(etiquette, IdentifiantSql(s.nom), IdentifiantSql(s.colonneClient)),
            {}};
}

CaptureLignes::Source CaptureLignes::sourceHorsClients(const StructureTable& s) const
{
    // Exactly the rows that sourceClients leaves out, in the same transaction (a null client
    // included).
    const QString etiquette = m_etiquette ? QStringLiteral(" AND (P.TCPR_IDCTR = ") + QString::number(*m_etiquette)
                                                + QLatin1Char(')')
                                          : QString();
    return {QStringLiteral("FROM %1 L").arg(IdentifiantSql(s.nom)),
            {QStringLiteral("NOT EXISTS (SELECT 1 FROM T_CLIENTS_PRESENTS P WHERE (P.TCPR_IDCLI = L.%1)%2)")
                 .arg(IdentifiantSql(s.colonneClient), etiquette)}};
}

// The proof. The server counts every insert, every update (a row updated twice, twice) and
// every delete of the operation, those that a failed statement undid included, and triggers'
// and procedures' writes too. Every row that the open transaction holds in its version was
// inserted or updated by it, so such rows are at most inserts + updates; the rows found
// through the clients are some of them: when they are as many as counted, they are all.
// Deletes likewise: each row is deleted once. A row inserted then updated, a row updated
// twice, undone work or a row of another client leave fewer rows found than counted, and the
// rest of the table is read. Last, each kind found is held against its own count
// (PreuveCapture.h): a row taken for another kind stops the operation.
qint64 CaptureLignes::capturerTable(const StructureTable& s, const TableTouchee& t, fb::Transaction& vue,
                                    RecepteurLignes& r)
{
    ParcoursTable p;
    p.table = s.nom;
    const Source entiere{QStringLiteral("FROM %1 L").arg(IdentifiantSql(s.nom)), {}};
    m_reinserees.clear();
    LignesTrouvees trouvees;
    const auto ajouter = [&trouvees](const Trouvees& f) {
        trouvees.ajouts += f.ajouts;
        trouvees.modifications += f.modifications;
        trouvees.reinsertions += f.reinserees;
        return f.ajouts + f.modifications;
    };
    const auto ajouterDisparues = [&trouvees](const Disparues& d) {
        trouvees.suppressions += d.journalisees;
        return d;
    };
    p.tropDeClients = m_parClients && t.compte && !s.colonneClient.isEmpty() && !parClientsMoinsCher(s);
    if (!m_parClients || !t.compte || s.colonneClient.isEmpty() || p.tropDeClients) {
        p.lignes = ajouter(ecrites(s, {t.modifications || t.suppressions, t.suppressions}, entiere, vue, r));
        if (t.suppressions)
            p.lignes += ajouterDisparues(disparues(s, entiere, vue, r)).journalisees;
    } else {
        const CompteTable& c = *t.compte;
        p.parClients = true;
        const Lecture lecture{c.modifications > 0 || c.suppressions > 0, c.suppressions > 0};
        const Source horsClients = sourceHorsClients(s);
        if (c.ajouts + c.modifications > 0) {
            p.lignes = ajouter(ecrites(s, lecture, sourceClients(s), vue, r));
            if (p.lignes != c.ajouts + c.modifications) {
                p.lignes += ajouter(ecrites(s, lecture, horsClients, vue, r));
                p.lectureEcrites = true;
            }
        }
        if (c.suppressions > 0) {
            const Disparues d = ajouterDisparues(disparues(s, sourceClients(s), vue, r));
            p.lignes += d.journalisees;
            if (d.journalisees + d.reinserees != c.suppressions) {
                p.lignes += ajouterDisparues(disparues(s, horsClients, vue, r)).journalisees;
                p.lectureAvant = true;
            }
        }
    }
    m_parcours.append(p);
    if (t.compte)
        if (const QString ecart = EcartCapture(*t.compte, trouvees); !ecart.isEmpty())
            throw DbError(ecart);
    return p.lignes;
}

// The rows of `source` that the open transaction wrote, each with its image before (the
// version it replaced) when `avecAvant`: an inserted row has none. Fetched by DB_KEY (an
// updated record keeps it), kLot rows a statement.
CaptureLignes::Trouvees CaptureLignes::ecrites(const StructureTable& s, Lecture lecture, const Source& source,
                                               fb::Transaction& vue, RecepteurLignes& r)
{
    const bool avecAvant = lecture.avant;
    Trouvees n;
    fb::Query ecrites(m_base, m_execution);
    ecrites.setSql(source.sql(QStringLiteral("L.RDB$DB_KEY, ") + listeColonnes(s, QStringLiteral("L.")),
                              QStringLiteral("L.RDB$RECORD_VERSION = CURRENT_TRANSACTION")));
    fb::Query avant(m_base, vue);
    avant.setSql(sqlParDbKeys(s, true));
    QList<LigneChangee> lot;
    const auto vider = [&] {
        if (lot.isEmpty())
            return;
        if (avecAvant) {
            poserDbKeys(avant, lot);
            QHash<QByteArray, LigneChangee> trouvees;
            for (avant.execute(); !avant.eof(); avant.next()) {
                LigneChangee a = lireAvant(avant, s, LigneChangee::Nature::Modification);
                trouvees.insert(a.dbKey, std::move(a));
            }
            avant.close();
            for (LigneChangee& l : lot) {
                const LigneChangee a = trouvees.value(l.dbKey);
                l.versionAvant = a.versionAvant;
                l.avant = a.avant;
            }
            if (lecture.reinsertions && !s.parDbKey()) {
                const auto nouvelles = [&lot] {
                    return std::count_if(lot.cbegin(), lot.cend(), [](const LigneChangee& l) { return l.avant.isEmpty(); });
                };
                const qsizetype sansImage = nouvelles();
                apparierReinserees(s, lot, vue);
                n.reinserees += sansImage - nouvelles();
            }
        }
        for (LigneChangee& l : lot) {
            l.nature = l.avant.isEmpty() ? LigneChangee::Nature::Ajout : LigneChangee::Nature::Modification;
            ++(l.avant.isEmpty() ? n.ajouts : n.modifications);
            r.ligne(l);
        }
        lot.clear();
    };
    for (ecrites.execute(); !ecrites.eof(); ecrites.next()) {
        LigneChangee l;
        l.table = &s;
        l.dbKey = ecrites.asExactBytes(0);
        l.apres = lireImage(ecrites, 1, s);
        lot.append(std::move(l));
        if (lot.size() == kLot)
            vider();
    }
    vider();
    ecrites.close();
    return n;
}

// The rows of `source` before that the open transaction no longer has. Asked by DB_KEY, which
// an updated row keeps and a deleted one holds until the commit: by key, a row whose key was
// changed would pass for deleted, and one deleted then inserted again for kept.
CaptureLignes::Disparues CaptureLignes::disparues(const StructureTable& s, const Source& source, fb::Transaction& vue,
                                                  RecepteurLignes& r)
{
    fb::Query avant(m_base, vue);
    avant.setSql(source.sql(QStringLiteral("L.RDB$DB_KEY, L.RDB$RECORD_VERSION, ") + listeColonnes(s, QStringLiteral("L."))));
    fb::Query presentes(m_base, m_execution), pourLesAutres(m_base, vue);
    presentes.setSql(sqlParDbKeys(s, false));
    pourLesAutres.setSql(sqlParDbKeys(s, false));
    Disparues n;
    QList<LigneChangee> lot;
    const auto vider = [&] {
        if (lot.isEmpty())
            return;
        const QHash<QByteArray, qint64> la = versionsPresentes(presentes, lot);
        QList<LigneChangee> absentes;
        for (LigneChangee& l : lot)
            if (!la.contains(l.dbKey))
                absentes.append(std::move(l));
        lot.clear();
        if (absentes.isEmpty())
            return;
        // Gone for the open transaction, but still there, in the same version, for everyone
        // else (read after): deleted by it. A row that another session deleted and committed
        // since the rows before were read is gone for both, and no part of the run.
        const QHash<QByteArray, qint64> encore = versionsPresentes(pourLesAutres, absentes);
        for (const LigneChangee& l : absentes) {
            if (encore.value(l.dbKey, -1) != l.versionAvant)
                continue;
            if (m_reinserees.contains(l.dbKey)) {
                ++n.reinserees;
                continue;
            }
            r.ligne(l);
            ++n.journalisees;
        }
    };
    for (avant.execute(); !avant.eof(); avant.next()) {
        lot.append(lireAvant(avant, s, LigneChangee::Nature::Suppression));
        if (lot.size() == kLot)
            vider();
    }
    vider();
    avant.close();
    return n;
}

// Which of the lot's DB_KEYs the transaction of `presentes` still has, with their record
// versions (sqlParDbKeys without the columns).
QHash<QByteArray, qint64> CaptureLignes::versionsPresentes(fb::Query& presentes, const QList<LigneChangee>& lot)
{
    poserDbKeys(presentes, lot);
    QHash<QByteArray, qint64> la;
    for (presentes.execute(); !presentes.eof(); presentes.next())
        la.insert(presentes.asExactBytes(0), presentes.asInt64(1));
    presentes.close();
    return la;
}

// A row deleted and another inserted under its key in the same transaction: one change of the
// row that the key names, back to the deleted row's image. Journalled as a deletion and an
// insertion, its undo would put the old row back while the new one still holds the key.
void CaptureLignes::apparierReinserees(const StructureTable& s, QList<LigneChangee>& lot, fb::Transaction& vue)
{
    QList<LigneChangee*> nouvelles;
    for (LigneChangee& l : lot)
        if (l.avant.isEmpty())
            nouvelles << &l;
    const int parLot = lignesParLot(s);
    QStringList conditions;
    for (int i = 0; i < parLot; ++i)
        conditions << conditionCle(s, i);
    fb::Query anciennes(m_base, vue);
    anciennes.setSql(QStringLiteral("SELECT RDB$DB_KEY, RDB$RECORD_VERSION, %1 FROM %2 WHERE %3")
                         .arg(listeColonnes(s), IdentifiantSql(s.nom), conditions.join(QStringLiteral(" OR "))));
    fb::Query presentes(m_base, m_execution);
    presentes.setSql(sqlParDbKeys(s, false));
    for (qsizetype debut = 0; debut < nouvelles.size(); debut += parLot) {
        const QList<LigneChangee*> part = nouvelles.mid(debut, parLot);
        for (int i = 0; i < parLot; ++i)
            poserCle(anciennes, *part.at(std::min<qsizetype>(i, part.size() - 1)), i);
        QList<LigneChangee> trouvees;
        for (anciennes.execute(); !anciennes.eof(); anciennes.next())
            trouvees << lireAvant(anciennes, s, LigneChangee::Nature::Suppression);
        anciennes.close();
        if (trouvees.isEmpty())
            continue;
        // The old row still there (its key changed) is no deleted one.
        const QHash<QByteArray, qint64> la = versionsPresentes(presentes, trouvees);
        QHash<QList<QByteArray>, const LigneChangee*> parCle;
        for (const LigneChangee& a : trouvees)
            if (!la.contains(a.dbKey))
                parCle.insert(a.valeursCle(), &a);
        for (LigneChangee* l : part)
            if (const LigneChangee* a = parCle.value(l->valeursCle())) {
                l->avant = a->avant;
                l->versionAvant = a->versionAvant;
                m_reinserees.insert(a->dbKey);
            }
    }
}
