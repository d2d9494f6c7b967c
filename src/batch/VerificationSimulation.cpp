/*
 * Decides whether a run can be simulated in a transaction that is then undone. It reads the
 * database catalogue once, then walks it breadth-first: it starts from the tables and routines
 * named in the statements' texts and from the transaction triggers, and follows table triggers and
 * recorded dependencies. Parcours visits each object once, and refusRoutine judges the source of
 * each routine reached. The first routine that is external, has no source, or uses an autonomous
 * transaction or ON EXTERNAL ends the walk with a refusal. Routines using EXECUTE STATEMENT are
 * only listed, because their calls cannot be followed.
 */
#include "batch/VerificationSimulation.h"

#include "firebird/Firebird.h"

#include <QHash>
#include <QQueue>
#include <QRegularExpression>
#include <QSet>

namespace {

// RDB$DEPENDENCIES object types that can hold or run code.
enum TypeObjet { Table = 0, Vue = 1, Declencheur = 2, Procedure = 5, Fonction = 15, Paquet = 18, CorpsPaquet = 19 };

// A routine's source as the catalogue stores it, with the two flags that decide whether that
// source can be judged.
struct Routine
{
    QString source;
    bool externe = false;    // an external engine: nothing to read
    bool udf = false;        // DECLARE EXTERNAL FUNCTION: no database access
};

// Every object is keyed as "type:name", so the same name under two kinds gives two keys. For
// example, a view "V_X" gives "0:V_X", and the body of package "PK" (type 19) gives "18:PK", the
// same key as its header.
QString cle(int type, const QString& nom)
{
    // Views are tables here: both have triggers and dependencies; a package body is its package.
    const int t = type == Vue ? Table : type == CorpsPaquet ? Paquet : type;
    return QString::number(t) + QLatin1Char(':') + nom;
}

class Catalogue
{
public:
    // The whole catalogue is read in the constructor, in one read-only, read-committed, no-wait
    // transaction that is committed at the end. The walk then works on this snapshot without
    // touching the database.
    explicit Catalogue(fb::Database& base) : m_tr(base)
    {
        m_tr.setParams({QStringLiteral("read"), QStringLiteral("nowait"), QStringLiteral("rec_version"),
                        QStringLiteral("read_committed")});
        m_tr.start();
        // Only user relations (system flag 0) are read. RDB$RELATIONS also lists views, so views
        // join m_tables too.
        lire(base, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
             [this](fb::Query& q) { m_tables.insert(q.asString(0)); });
        // Standalone procedures only. A packaged routine is judged through its package's body
        // source, read below. A non-null engine name marks an external routine.
        lire(base,
             "SELECT TRIM(RDB$PROCEDURE_NAME), RDB$PROCEDURE_SOURCE, RDB$ENGINE_NAME FROM RDB$PROCEDURES "
             "WHERE RDB$PACKAGE_NAME IS NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
             [this](fb::Query& q) { m_routines.insert(cle(Procedure, q.asString(0)), {q.asString(1), !q.isNull(2), false}); });
        lire(base,
             "SELECT TRIM(RDB$FUNCTION_NAME), RDB$FUNCTION_SOURCE, RDB$ENGINE_NAME, RDB$LEGACY_FLAG, RDB$MODULE_NAME "
             "FROM RDB$FUNCTIONS WHERE RDB$PACKAGE_NAME IS NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
             [this](fb::Query& q) {
                 // A legacy function, or one with a module name but no engine, is a UDF. Its
                 // source is never judged.
                 const bool udf = q.asInt64(3) == 1 || (!q.isNull(4) && q.isNull(2));
                 m_routines.insert(cle(Fonction, q.asString(0)), {q.asString(1), !q.isNull(2), udf});
             });
        lire(base,
             "SELECT TRIM(RDB$PACKAGE_NAME), RDB$PACKAGE_BODY_SOURCE FROM RDB$PACKAGES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
             [this](fb::Query& q) { m_routines.insert(cle(Paquet, q.asString(0)), {q.asString(1), false, false}); });
        // Active triggers only: an inactive one never runs. Transaction triggers (types 8194 to
        // 8196) run with every transaction, the simulation's included.
        lire(base,
             "SELECT TRIM(RDB$TRIGGER_NAME), TRIM(RDB$RELATION_NAME), RDB$TRIGGER_SOURCE, RDB$ENGINE_NAME, RDB$TRIGGER_TYPE "
             "FROM RDB$TRIGGERS WHERE COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0 AND COALESCE(RDB$SYSTEM_FLAG, 0) <> 1",
             [this](fb::Query& q) {
                 const QString nom = q.asString(0);
                 // Every active trigger becomes a routine. A table trigger is indexed by its
                 // table. A database trigger of a type from 8194 to 8196 joins the transaction
                 // list, and other database triggers are reached only through dependencies. This
                 // read excludes only system flag 1, while the others keep only flag 0.
                 m_routines.insert(cle(Declencheur, nom), {q.asString(2), !q.isNull(3), false});
                 const qint64 type = q.asInt64(4);
                 if (!q.isNull(1))
                     m_declencheurs[q.asString(1)].append(nom);
                 else if (type >= 8194 && type <= 8196)
                     m_declencheursTransaction.append(nom);
             });
        lire(base,
             "SELECT TRIM(RDB$DEPENDENT_NAME), RDB$DEPENDENT_TYPE, TRIM(RDB$DEPENDED_ON_NAME), RDB$DEPENDED_ON_TYPE "
             "FROM RDB$DEPENDENCIES",
             [this](fb::Query& q) {
                 // Only edges whose target is one of the kinds above are kept, so other dependency
                 // types are dropped. Both ends go through cle, so a view's or package body's
                 // edges merge with its table's or package's.
                 const int type = int(q.asInt64(3));
                 if (type == Table || type == Vue || type == Declencheur || type == Procedure || type == Fonction
                     || type == Paquet || type == CorpsPaquet)
                     m_dependances[cle(int(q.asInt64(1)), q.asString(0))].append(cle(type, q.asString(2)));
             });
        m_tr.commit();
    }

    // Public so the walk can read them directly. They are filled once and never changed after the
    // constructor.
    QSet<QString> m_tables;
    QHash<QString, Routine> m_routines;
    QHash<QString, QStringList> m_declencheurs;   // by table
    QStringList m_declencheursTransaction;
    QHash<QString, QStringList> m_dependances;

private:
    // Runs one query in the catalogue's transaction and hands each row, in order, to ligne.
    template <typename F>
    void lire(fb::Database& base, const char* sql, F ligne)
    {
        fb::Query q(base, m_tr);
        q.setSql(QLatin1String(sql));
        for (q.execute(); !q.eof(); q.next())
            ligne(q);
        q.close();
    }

    fb::Transaction m_tr;
};

// The part after the type, for example "5:P_X" gives "P_X".
QString nomObjet(const QString& k)
{
    return k.section(QLatin1Char(':'), 1);
}

} // namespace

QString SourceSansCommentaires(const QString& source)
{
    QString t;
    t.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        const QChar suivant = i + 1 < source.size() ? source.at(i + 1) : QChar();
        if (c == QLatin1Char('-') && suivant == QLatin1Char('-')) {
            // Stops on the LF itself; the loop's ++i then steps past it.
            while (i < source.size() && source.at(i) != QLatin1Char('\n'))
                ++i;
            t += QLatin1Char(' ');
        } else if (c == QLatin1Char('/') && suivant == QLatin1Char('*')) {
            const qsizetype fin = source.indexOf(QLatin1String("*/"), i + 2);
            // A block that never closes runs to the end of the source. Otherwise i lands on the
            // closing '/', which the loop's ++i then passes.
            i = fin < 0 ? source.size() : fin + 1;
            t += QLatin1Char(' ');
        } else if (c == QLatin1Char('\'')) {
            // Quoted text is kept whole: a "--" or "/*" inside it opens no comment.
            const qsizetype debut = i;
            for (++i; i < source.size(); ++i)
                if (source.at(i) == QLatin1Char('\'')) {
                    // A doubled quote is an escaped quote and stays inside the text. A quote that
                    // never closes keeps the rest of the source.
                    if (i + 1 < source.size() && source.at(i + 1) == QLatin1Char('\''))
                        ++i;
                    else
                        break;
                }
            t += source.mid(debut, i - debut + 1);
        } else {
            t += c;
        }
    }
    static const QRegularExpression blancs(QStringLiteral("\\s+"));
    // The uppercase also applies to quoted text, so clause matching ignores case everywhere.
    return t.toUpper().replace(blancs, QStringLiteral(" "));
}

namespace {

// The objects still to inspect, each once.
class Parcours
{
public:
    // An object is queued only the first time it is reached, so cycles in the dependencies end the
    // walk instead of looping.
    void atteindre(const QString& k)
    {
        if (!m_vus.contains(k)) {
            m_vus.insert(k);
            m_file.enqueue(k);
        }
    }
    bool fini() const { return m_file.isEmpty(); }
    QString suivant() { return m_file.dequeue(); }

private:
    QQueue<QString> m_file;
    QSet<QString> m_vus;
};

// The tables and routines the statements name, and the triggers of every transaction.
void atteindreNommes(Parcours& parcours, const Catalogue& cat, const QStringList& textes)
{
    // No SQL parsing: every word shaped like an identifier, including words inside string
    // literals, is uppercased and checked against the catalogue. Sorting fixes the order of the
    // walk whatever the order of the texts.
    static const QRegularExpression identifiant(QStringLiteral("[A-Za-z][A-Za-z0-9_$]*"));
    QStringList noms;
    for (const QString& texte : textes)
        for (auto it = identifiant.globalMatch(texte); it.hasNext();)
            noms << it.next().captured().toUpper();
    noms.removeDuplicates();
    noms.sort();
    for (const QString& nom : noms) {
        if (cat.m_tables.contains(nom))
            parcours.atteindre(cle(Table, nom));
        // One name can match several kinds, and each match is visited.
        for (int type : {Procedure, Fonction, Paquet})
            if (cat.m_routines.contains(cle(type, nom)))
                parcours.atteindre(cle(type, nom));
    }
    // Transaction triggers are always included, because they also fire with the simulation's own
    // transaction.
    for (const QString& nom : cat.m_declencheursTransaction)
        parcours.atteindre(cle(Declencheur, nom));
}

// A routine's own verdict: the refusal when it can commit on its own or cannot be inspected.
QString refusRoutine(const QString& nom, const Routine& routine, VerdictSimulation& verdict)
{
    static const QStringList clausesAutonomes = {QStringLiteral("IN AUTONOMOUS TRANSACTION"),
                                                 QStringLiteral("WITH AUTONOMOUS TRANSACTION"),
                                                 QStringLiteral("ON EXTERNAL")};
    // A UDF has no database access, so it is accepted without its source being read.
    if (routine.udf)
        return {};
    const QString source = SourceSansCommentaires(routine.source).trimmed();
    // Without readable source, whether the routine writes outside the transaction cannot be told,
    // so the simulation is refused.
    if (routine.externe || source.isEmpty())
        return QStringLiteral("Simulation impossible : %1 ne peut pas être vérifié.").arg(nom);
    for (const QString& clause : clausesAutonomes)
        if (source.contains(clause))
            return QStringLiteral("Simulation impossible : %1 enregistre ses modifications dans une "
                                  "transaction autonome, qu'aucune annulation ne peut défaire.")
                .arg(nom);
    // Dynamic SQL is not a refusal: the routine is recorded by name in the verdict and the walk
    // goes on.
    if (source.contains(QLatin1String("EXECUTE STATEMENT")))
        verdict.sqlDynamique << nom;
    return {};
}

} // namespace

VerdictSimulation VerifierSimulation(fb::Database& base, const QStringList& textes)
{
    const Catalogue cat(base);
    Parcours parcours;
    atteindreNommes(parcours, cat, textes);
    VerdictSimulation verdict;
    while (!parcours.fini()) {
        const QString k = parcours.suivant();
        const QString nom = nomObjet(k);
        // A table's key starts with "0:". Its active triggers are queued, and then its
        // dependencies like any other object's.
        if (k.startsWith(QString::number(Table) + QLatin1Char(':'))) {
            for (const QString& d : cat.m_declencheurs.value(nom))
                parcours.atteindre(cle(Declencheur, d));
        } else if (const auto it = cat.m_routines.constFind(k); it != cat.m_routines.cend()) {
            // A UDF is skipped together with its dependencies.
            if (it->udf)
                continue;
            verdict.refus = refusRoutine(nom, *it, verdict);
            // The first refusal ends the walk, and the verdict returned carries it along with any
            // dynamic SQL names listed so far.
            if (!verdict.refus.isEmpty())
                return verdict;
        }
        // Reached for tables and routines alike, and also for keys that are neither, such as an
        // inactive trigger named by a dependency.
        for (const QString& d : cat.m_dependances.value(k))
            parcours.atteindre(d);
    }
    return verdict;
}
