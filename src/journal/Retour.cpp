/*
 * Undoes a run from its journal on one write transaction. executer reads the journal, checks the
 * database's creation stamp and the undone mark, and then defaire walks the committed blocks,
 * newest first, through Parcours, which puts rows back with RetourLignes and gathers conflicts.
 * VerificationRetour then compares what the undo wrote with the counts. The commit happens only
 * with no conflict and no discrepancy, with cancellation disarmed and the journal file unchanged;
 * any other outcome rolls back and reports zero rows. Exceptions carry control: Abandon for a
 * refusal already described in the result, InterruptionVue for a cancellation, ArretParcours for a
 * walk stopped early.
 */
#include "journal/Retour.h"

#include "journal/FichierJournal.h"
#include "journal/JournauxVoisins.h"
#include "journal/LectureJournal.h"
#include "journal/RetourLignes.h"
#include "journal/StructureTable.h"
#include "journal/VerificationRetour.h"
#include "firebird/Firebird.h"
#include "config/Log.h"
#include "systeme/Interruption.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Thrown by verifierInterruption once a request is seen; executer maps it to Issue::Interrompue.
struct InterruptionVue
{
};

// Thrown from inside a parcourir callback to stop the walk at its first decisive row; every
// thrower catches it itself.
struct ArretParcours
{
};

// The undo stops with nothing changed, for the reason its result already holds.
struct Abandon
{
};

// How a block's rows stand, for a block whose commit the journal does not tell: any row as
// the block left it says it committed; rows neither so nor as they were before say it was put
// back already or changed since.
enum class Engagement { Validee, JamaisValidee, Incertaine };

// The journal's blocks walked back on the undo's transaction, the last block first.
class Parcours
{
public:
    // The total sums the statements of every block, including blocks that are not undone, and
    // serves as the progress total.
    Parcours(const LectureJournal& lecture, RetourLignes& retour, StructuresTables& structures,
             std::function<void()> verifierInterruption, std::function<void(qint64, qint64)> progression)
        : m_lecture(lecture), m_retour(retour), m_structures(structures),
          m_verifierInterruption(std::move(verifierInterruption)), m_progression(std::move(progression))
    {
        for (const BlocJournal& b : lecture.blocs())
            m_total += b.instructions;
    }

    // A block without its end line (only the last can be) was cut before its commit, or the
    // journal was cut after it: what the database shows decides.
    bool finCoupeeValidee()
    {
        const QList<BlocJournal>& blocs = m_lecture.blocs();
        // With no block, or a last block that has its end line, nothing is cut.
        if (blocs.isEmpty() || blocs.last().complet)
            return false;
        // Cut before its first row: only the tables its counts name can show its commit.
        if (blocs.last().instructions == 0)
            return m_retour.versionPresente(blocs.last().tablesComptees, blocs.last().transaction);
        // An uncertain block counts as committed here, so a cut block that may have committed
        // refuses the undo.
        return engagement(blocs.last()) != Engagement::JamaisValidee;
    }

    // Every committed block's rows put back; `r` counts them and names the blocks left aside.
    void toutDefaire(Retour::Resultat& r)
    {
        const QList<BlocJournal>& blocs = m_lecture.blocs();
        for (auto b = blocs.crbegin(); b != blocs.crend(); ++b) {
            // A committed block is undone; a block known not to have committed is listed if it had
            // statements; an unknown one is neither, its rows having been noted as uncertain in
            // validee.
            if (const std::optional<bool> valide = validee(*b); valide && *valide)
                defaire(*b, r.lignes);
            else if (valide && b->instructions > 0)
                r.ignorees << b->modele;
        }
        // Progress ends at the total even when blocks were skipped.
        m_progression(m_total, m_total);
    }

private:
    Engagement engagement(const BlocJournal& b)
    {
        bool autre = false;
        try {
            // The walk stops at the first row still as the block left it: the block committed.
            // Otherwise any row in another state makes it uncertain. For traces (before, Autre,
            // Laissee) the answer is Validee at the third row; for (before, Autre, before) it is
            // Incertaine.
            m_lecture.parcourir(b, [&](const InstructionJournal& i) {
                // Checked for each row, so a long walk can be cancelled.
                m_verifierInterruption();
                const RetourLignes::Trace t = m_retour.trace(i);
                if (t == RetourLignes::Trace::Laissee)
                    throw ArretParcours{};
                autre = autre || t == RetourLignes::Trace::Autre;
            });
        } catch (const ArretParcours&) {
            return Engagement::Validee;
        }
        return autre ? Engagement::Incertaine : Engagement::JamaisValidee;
    }

    // Whether the block committed; nothing when that cannot be known (its rows are then noted).
    std::optional<bool> validee(const BlocJournal& b)
    {
        // A block without its end line never committed; a block with a mark is what the mark says.
        // Only complete, unmarked blocks are looked up in the database.
        if (!b.complet || b.etat != BlocJournal::Etat::Inconnue)
            return b.complet && b.etat == BlocJournal::Etat::Validee;
        // The run ended between this block's flush and its mark, or the marks were taken out.
        const Engagement e = engagement(b);
        if (e != Engagement::Incertaine)
            return e == Engagement::Validee;
        // The second walk runs only for uncertain blocks: each row in another state is passed to
        // RetourLignes as uncertain.
        m_lecture.parcourir(b, [&](const InstructionJournal& i) {
            m_verifierInterruption();
            if (m_retour.trace(i) == RetourLignes::Trace::Autre)
                m_retour.noterIncertaine(i);
        });
        return std::nullopt;
    }

    // Rows put back first (parents before children), then restored, then the inserted ones
    // removed (children before parents).
    void defaire(const BlocJournal& b, qint64& lignes)
    {
        // The block is read once for each (kind, table) pair it holds: 2 tables put back and 3
        // restored mean 5 reads.
        for (const auto genre : {InstructionJournal::Genre::Reinserer, InstructionJournal::Genre::Retablir,
                                 InstructionJournal::Genre::Supprimer})
            for (const QString& table : tablesDansLOrdre(b, genre))
                m_lecture.parcourir(b, [&](const InstructionJournal& i) {
                    if (i.genre == genre && i.table == table)
                        remettre(i, lignes);
                });
    }

    QStringList tablesDansLOrdre(const BlocJournal& b, InstructionJournal::Genre genre)
    {
        QStringList tables;
        for (const auto& gt : b.genresTables)
            if (gt.first == int(genre))
                tables << gt.second;
        // Sorted first, so the order given to parentsDAbord does not depend on the set's iteration
        // order.
        tables.sort();
        tables = m_structures.parentsDAbord(tables);
        if (genre == InstructionJournal::Genre::Supprimer)
            std::reverse(tables.begin(), tables.end());
        return tables;
    }

    void remettre(const InstructionJournal& i, qint64& lignes)
    {
        m_verifierInterruption();
        // Only rows that appliquer reports as written are counted.
        if (m_retour.appliquer(i))
            ++lignes;
        // Progress is sent every 1000 statements tried (1000, 2000, ...), whether or not they
        // wrote a row.
        if (++m_faites % 1000 == 0)
            m_progression(m_faites, m_total);
    }

    const LectureJournal& m_lecture;
    RetourLignes& m_retour;
    StructuresTables& m_structures;
    std::function<void()> m_verifierInterruption;
    std::function<void(qint64, qint64)> m_progression;
    qint64 m_total = 0;
    qint64 m_faites = 0;
};

} // namespace

// This object owns its Interruption; the other constructor borrows one, which must outlive it.
Retour::Retour(fb::Database& base, QObject* parent)
    : QObject(parent), m_base(base), m_interruptionPropre(std::make_unique<Interruption>()),
      m_interruption(m_interruptionPropre.get())
{
}

Retour::Retour(fb::Database& base, Interruption& interruption, QObject* parent)
    : QObject(parent), m_base(base), m_interruption(&interruption)
{
}

Retour::~Retour() = default;

void Retour::interrompre()
{
    // Only records the request; the undo stops where it next checks it.
    m_interruption->demander(0);
}

Retour::Apercu Retour::lire(const QString& journal)
{
    Apercu a;
    try {
        const LectureJournal j(journal);
        a.moment = j.entete().moment;
        // Blocks whose commit is unknown, and cut blocks, are counted too: only blocks marked as
        // not committed are left out.
        for (const BlocJournal& b : j.blocs())
            if (b.etat != BlocJournal::Etat::NonValidee)
                a.lignes += b.instructions;
    } catch (const ErreurLectureJournal&) {
        // An invalid moment tells the caller that the journal cannot be read.
    }
    return a;
}

Retour::Resultat Retour::executer(const QString& journal, bool simulation)
{
    Resultat r;
    r.simulation = simulation;
    std::unique_ptr<LectureJournal> lecture;
    try {
        // A journal that cannot be read returns before the interruption and the transaction are
        // set up.
        lecture = std::make_unique<LectureJournal>(journal);
    } catch (const ErreurLectureJournal& e) {
        r.issue = Issue::Illisible;
        r.erreur = e.texte();
        return r;
    }
    r.moment = lecture->entete().moment;
    r.base = m_base.databaseName();
    r.versionJournal = lecture->entete().version;
    r.finTraitement = lecture->finTraitement();
    // Operations without a block are looked for only when the run's end line is missing.
    if (!r.finTraitement)
        r.sansBloc = lecture->operationsSansBloc();
    m_interruption->ouvrir();
    // The callback stops the running database call when a cancellation arrives while it waits.
    m_interruption->armer([this] { m_base.interrompreOperation(); });
    fb::Transaction tr(m_base);
    // Firebird parameters: nowait makes a row locked by another transaction fail at once rather
    // than wait; read_committed with rec_version reads the latest committed version of each row.
    tr.setParams({QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("rec_version"),
                  QStringLiteral("read_committed")});
    try {
        verifierInterruption();   // asked before the undo began
        // The database is checked before the undone mark, so a journal of another database is
        // reported as such even when it is marked undone.
        verifierBase(*lecture, journal, r);
        if (lecture->defait()) {
            r.issue = Issue::Refusee;
            r.dejaDefait = true;
            throw Abandon{};
        }
        defaire(*lecture, journal, tr, r);
    } catch (const Abandon&) {
        // r says why.
    } catch (const InterruptionVue&) {
        r.issue = Issue::Interrompue;
    } catch (const ErreurLectureJournal& e) {
        r.issue = Issue::Illisible;
        r.erreur = e.texte();
    } catch (const DbError& e) {
        // A database error after a cancellation request is taken as that cancellation.
        r.issue = interrompue() ? Issue::Interrompue : Issue::Erreur;
        r.erreur = e.texte();
    }
    if (r.issue == Issue::Faite && !simulation)
        fichier_journal::marquerDefait(journal, QDateTime::currentDateTime());
    if (r.issue != Issue::Faite) {
        try {
            // The transaction may be inactive already: conclure rolled it back, or the failure
            // came before it started.
            if (tr.isActive())
                tr.rollback();
        } catch (const DbError&) {
            // r says why already: a roll-back refused by a lost connection adds nothing.
        }
        // A failed undo never reports rows, whatever the walk counted.
        r.lignes = 0;
    }
    m_interruption->desarmer();
    // The database's pending interruption is cleared only when one was asked, after the callback
    // is disarmed.
    if (m_interruption->demandee())
        m_base.oublierInterruption();
    m_interruption->fermer();
    return r;
}

bool Retour::interrompue() const
{
    // Each positive answer also calls voir.
    if (!m_interruption->demandee())
        return false;
    m_interruption->voir();
    return true;
}

void Retour::verifierInterruption() const
{
    if (interrompue())
        throw InterruptionVue{};
}

void Retour::verifierBase(const LectureJournal& lecture, const QString& journal, Resultat& r)
{
    // The stamp read from the connected database must equal the journal's header.
    const QString creation = fichier_journal::creationBase(m_base);
    if (creation == lecture.entete().creationBase)
        return;
    r.issue = Issue::AutreBase;
    r.erreur = QStringLiteral("Le journal %1 est celui d'une autre base (créée le %2) ; la base connectée a été "
                              "créée le %3. Rien n'a été modifié.")
                   .arg(QDir::toNativeSeparators(journal), lecture.entete().creationBase, creation);
    throw Abandon{};
}

void Retour::defaire(const LectureJournal& lecture, const QString& journal, fb::Transaction& tr, Resultat& r)
{
    // Counts taken before the transaction starts; their difference with the counts after the walk
    // is what the undo wrote, checked below.
    const ComptesModifications::Releve avant = ComptesModifications::lire(m_base);
    tr.start();
    StructuresTables structures(m_base, tr);
    VerificationRetour verification(m_base, tr, structures);
    RetourLignes retour(m_base, tr, structures, &verification);
    // Runs are undone newest first: a row a later run changed names that run.
    JournauxVoisins voisins({QFileInfo(journal).absolutePath(), fichier_journal::dossier()},
                            lecture.entete().creationBase, journal);
    // RetourLignes can name the later run in a conflict; the folders are indexed only on the first
    // such call.
    retour.setAuteur([&voisins](qint64 version) { return voisins.texte(version); });
    Parcours parcours(lecture, retour, structures, [this] { verifierInterruption(); },
                      [this](qint64 faites, qint64 total) { Q_EMIT progression(faites, total); });
    // Decided before any row is written.
    if (parcours.finCoupeeValidee()) {
        r.issue = Issue::Illisible;
        r.erreur = QStringLiteral("Le journal %1 s'arrête au milieu du bloc de l'opération %2, que le traitement a "
                                  "validée : ses lignes ne peuvent pas toutes être rétablies. Rien n'a été modifié.")
                       .arg(QDir::toNativeSeparators(journal), lecture.blocs().last().modele);
        throw Abandon{};
    }
    parcours.toutDefaire(r);
    r.conflits = retour.conflits();
    r.nombreConflits = retour.nombreConflits();
    r.comptes = ComptesModifications::difference(avant, ComptesModifications::lire(m_base));
    // The check runs only without conflicts: with a conflict the refusal is certain already.
    if (r.nombreConflits == 0) {
        verifierInterruption();
        QElapsedTimer duree;
        duree.start();
        verification.verifier(r.comptes);
        // What the check costs the undo, for the benchmark that weighs it against the rest.
        EcrireLog(QStringLiteral("Annulation : vérification de son propre travail en %1 ms").arg(duree.elapsed()), 20);
        r.ecarts = verification.ecarts();
        r.nombreEcarts = verification.nombreEcarts();
    }
    m_interruption->desarmer();   // no cancellation may reach the commit
    // A request that arrived before disarming still stops the undo here, before the commit.
    verifierInterruption();
    // The last point at which a journal changed during the undo can be caught before the commit.
    if (!lecture.inchange()) {
        r.issue = Issue::Illisible;
        r.erreur = lecture.texteChange();
        throw Abandon{};
    }
    conclure(tr, r);
    if (r.nombreConflits > 0)
        r.dejaDefait = dejaDefaite(lecture);
}

// Every row of the committed blocks as an undo leaves it: updated ones rewritten since, in
// neither the run's version nor the one before, inserted ones gone.
bool Retour::dejaDefaite(const LectureJournal& lecture)
{
    fb::Transaction vue(m_base);
    // A separate read-only transaction, read_committed, sees what is committed now, apart from the
    // rolled-back undo.
    vue.setParams({QStringLiteral("read"), QStringLiteral("nowait"), QStringLiteral("rec_version"),
                   QStringLiteral("read_committed")});
    vue.start();
    StructuresTables structures(m_base, vue);
    RetourLignes retour(m_base, vue, structures);
    bool oui = false, non = false;
    // A row of several blocks stands as the first one found it.
    QSet<QString> vues;
    for (const BlocJournal& b : lecture.blocs()) {
        if (!b.complet || b.etat == BlocJournal::Etat::NonValidee)
            continue;
        try {
            lecture.parcourir(b, [&](const InstructionJournal& i) {
                verifierInterruption();
                // The 0x1F separator keeps the table and key texts from running together into the
                // key of another table.
                const QString cle = i.table + QLatin1Char('\x1f') + i.texteCle(structures.structure(i.table).cle);
                if (vues.contains(cle))
                    return;
                vues.insert(cle);
                // One row not undone settles the answer and stops every walk; rows that cannot
                // tell set neither flag. The result is true only when at least one row is undone
                // and none is not.
                const std::optional<bool> d = retour.defaite(i);
                oui = oui || (d && *d);
                if (d && !*d) {
                    non = true;
                    throw ArretParcours{};
                }
            });
        } catch (const ArretParcours&) {
            // Leaves the loop over the blocks too, not just this block.
            break;
        }
    }
    vue.commit();
    return oui && !non;
}

// Nothing stays when a row refuses; a simulation keeps nothing either.
void Retour::conclure(fb::Transaction& tr, Resultat& r)
{
    // Conflicts or discrepancies roll back and refuse, for a simulation as well.
    if (r.nombreConflits > 0 || r.nombreEcarts > 0) {
        tr.rollback();
        r.issue = Issue::Refusee;
        r.lignes = 0;
        return;
    }
    if (r.simulation) {
        tr.rollback();
    } else {
        try {
            tr.commit();
        } catch (const DbError& e) {
            // A lost connection leaves the commit's outcome unknown; the error is rethrown, and
            // executer reports it as Issue::Erreur.
            r.validationIncertaine = e.connexionPerdue();
            throw;
        }
    }
    r.issue = Issue::Faite;
}

QStringList Retour::Resultat::lignesSortie() const
{
    QStringList l{QStringLiteral("Annulation du traitement du ") + moment.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                  + (base.isEmpty() ? QString() : QStringLiteral(" — base ") + base)};
    if (simulation)
        l << QStringLiteral("Simulation : l'annulation n'est pas enregistrée.");
    // The older-version line takes precedence: such journals have no run end line to miss.
    if (versionJournal > 0 && versionJournal < fichier_journal::kVersion)
        l << QStringLiteral("Journal d'une version précédente (version %1) : il est défait sous les vérifications qu'il "
                            "porte, sans empreinte des lignes d'avant le traitement ni ligne de fin du traitement.")
                 .arg(versionJournal);
    else if (!finTraitement)
        l << (sansBloc.isEmpty()
                  ? QStringLiteral("Le journal n'a pas de ligne de fin du traitement (traitement arrêté, ou journal "
                                   "coupé) ; chaque opération de son en-tête y a son bloc.")
                  : QStringLiteral("Le journal n'a pas de ligne de fin du traitement (traitement arrêté, ou journal "
                                   "coupé) ; opération(s) sans bloc dans le journal, que l'annulation ne défait pas : %1.")
                        .arg(sansBloc.join(QStringLiteral(", "))));
    for (const QString& op : ignorees)
        l << QStringLiteral("Opération %1 : elle n'a pas été validée par le traitement, rien à défaire.").arg(op);
    // Counts and the row total appear only for a completed undo.
    if (issue != Issue::Faite)
        return l;
    for (const CompteTable& c : comptes)
        l << ComptesModifications::ligne(QStringLiteral("Annulation"), c);
    l << QStringLiteral("Annulation terminée : %1 ligne(s) rétablie(s).").arg(lignes);
    return l;
}

namespace {

// The refusal's first line (its %1 the number of rows), then the rows kept, then how many more.
QString texteRefus(const QString& entete, const QList<Retour::Conflit>& lignes, qint64 nombre)
{
    QStringList l{entete.arg(nombre)};
    for (const Retour::Conflit& c : lignes)
        l << QStringLiteral("%1 %2 : %3").arg(c.table, c.cle, c.raison);
    // With nombre 250 and 100 rows kept, the last line reads "... et 150 autre(s).".
    if (nombre > lignes.size())
        l << QStringLiteral("... et %1 autre(s).").arg(nombre - lignes.size());
    return l.join(QLatin1Char('\n'));
}

} // namespace

QString Retour::Resultat::texteEchec() const
{
    switch (issue) {
    case Issue::Faite:
        return {};
    case Issue::Refusee: {
        // dejaDefait is set for a journal marked undone, and after a conflict when every row looks
        // undone already.
        if (dejaDefait)
            return QStringLiteral("Ce traitement a déjà été défait.");
        // Refused without conflicts means the check found discrepancies.
        if (nombreConflits == 0)
            return texteRefus(QStringLiteral("Annulation refusée : en remettant les lignes du traitement, la base "
                                             "changerait %1 ligne(s) autrement que le journal ne le dit (clé étrangère "
                                             "en cascade, déclencheur) ; rien n'a été modifié."),
                              ecarts, nombreEcarts);
        return texteRefus(QStringLiteral("Annulation refusée : %1 ligne(s) ont changé depuis le traitement ; rien n'a "
                                         "été modifié."),
                          conflits, nombreConflits);
    }
    case Issue::Interrompue:
        return QStringLiteral("Annulation interrompue : rien n'a été modifié.");
    case Issue::Erreur:
        // Set only when the commit itself failed on a lost connection.
        if (validationIncertaine)
            return erreur + QStringLiteral("\nLa connexion a été perdue pendant la validation de l'annulation : elle a pu être "
                                           "enregistrée. Relancez-la pour le savoir (si elle l'a été, elle est refusée, ses "
                                           "lignes étant déjà rétablies).");
        return erreur + QStringLiteral("\nL'annulation n'a pas abouti : rien n'a été modifié.");
    case Issue::Illisible:
    case Issue::AutreBase:
        return erreur;
    }
    // Reached only for an issue value outside the cases above.
    return erreur;
}
