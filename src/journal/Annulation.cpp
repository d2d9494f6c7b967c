/*
 * Undoes a run recorded in a journal, inside one database transaction. annuler opens the journal,
 * checks that it belongs to the connected database and decides for each block whether the run
 * committed it. It then replays the block's instructions backwards through RetourLignes, and
 * commits, or rolls back on simulation, conflict, error or cancel. interrompre may be called while
 * annuler runs: m_verrou guards m_enCours and m_interrompu, which the two share, and a cancel is
 * honoured only until just before the commit. Lire gives a preview of the journal without touching
 * the database, and Resultat turns the outcome into report lines or a failure text.
 */
#include "journal/Annulation.h"

#include "journal/LectureJournal.h"
#include "journal/RetourLignes.h"
#include "journal/StructureTable.h"
#include "db/Firebird.h"

#include <QDir>
#include <QHash>
#include <memory>
#include <optional>

namespace {

// Thrown by verifierInterruption from inside a journal walk, so it unwinds through parcourir up to
// the outer catch, which reports Issue::Interrompue.
struct Interruption
{
};

// Stops an engagement walk at the first row left as the block wrote it; it is caught only there,
// where it means the block committed.
struct ArretParcours
{
};

// The undo stops with nothing changed, for the reason its result already holds.
struct Abandon
{
};

} // namespace

Annulation::Annulation(fb::Database& base, QObject* parent) : QObject(parent), m_base(base)
{
}

void Annulation::interrompre()
{
    const std::lock_guard<std::mutex> verrou(m_verrou);
    // exchange returns the previous flag, so only the first call during a run reaches the
    // database; outside a run the call does nothing.
    if (!m_enCours || m_interrompu.exchange(true))
        return;
    // Called with the lock held, so annuler cannot clear m_enCours or drop the cancel between the
    // check and this call.
    m_base.annulerOperation();
}

Annulation::Apercu Annulation::Lire(const QString& journal)
{
    Apercu a;
    try {
        const LectureJournal j(journal);
        a.moment = j.entete().moment;
        // Only NonValidee blocks are left out; blocks whose commit is unknown are counted, since
        // annuler may still undo them.
        for (const BlocJournal& b : j.blocs())
            if (b.etat != BlocJournal::Etat::NonValidee)
                a.lignes += b.instructions;
    } catch (const ErreurLectureJournal&) {
        // An invalid moment tells the caller that the journal cannot be read.
    }
    return a;
}

Annulation::Resultat Annulation::annuler(const QString& journal, bool simulation)
{
    Resultat r;
    r.simulation = simulation;
    std::unique_ptr<LectureJournal> lecture;
    try {
        lecture = std::make_unique<LectureJournal>(journal);
    } catch (const ErreurLectureJournal& e) {
        r.issue = Issue::Illisible;
        r.erreur = e.texte();
        return r;
    }
    r.moment = lecture->entete().moment;
    {
        const std::lock_guard<std::mutex> verrou(m_verrou);
        m_enCours = true;
        // Reset for each run, so a cancel left over from an earlier call does not stop this one.
        m_interrompu = false;
    }
    const auto verifierInterruption = [this] {
        if (m_interrompu)
            throw Interruption{};
    };

    fb::Transaction tr(m_base);
    tr.setParams({QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("rec_version"),
                  QStringLiteral("read_committed")});
    try {
        const QString creation = journal_annulation::CreationBase(m_base);
        // Compared before tr.start(), so a mismatch changes nothing and reaches the roll-back step
        // with no active transaction.
        if (creation != lecture->entete().creationBase) {
            r.issue = Issue::AutreBase;
            r.erreur = QStringLiteral("Le journal %1 est celui d'une autre base (créée le %2) ; la base connectée a été "
                                      "créée le %3. Rien n'a été modifié.")
                           .arg(QDir::toNativeSeparators(journal), lecture->entete().creationBase, creation);
        } else {
            // Counts read before any change, so that difference can report per table what the undo
            // did.
            const ComptesModifications::Releve avant = ComptesModifications::lire(m_base);
            tr.start();
            StructuresTables structures(m_base, tr);
            RetourLignes retour(m_base, tr, structures);
            // total includes blocks that are later skipped, so the running count can stop short of
            // it; the progression call after the loop brings it to total.
            qint64 total = 0;
            for (const BlocJournal& b : lecture->blocs())
                total += b.instructions;
            qint64 faites = 0;
            const QList<BlocJournal>& blocs = lecture->blocs();
            // How a block's rows stand, for a block whose commit the journal does not tell: any
            // row as the block left it says it committed; rows neither so nor as they were
            // before say it was put back already or changed since.
            enum class Engagement { Validee, JamaisValidee, Incertaine };
            const auto engagement = [&](const BlocJournal& b) {
                bool autre = false;
                try {
                    lecture->parcourir(b, [&](const InstructionJournal& i) {
                        verifierInterruption();
                        const RetourLignes::Trace t = retour.trace(i);
                        if (t == RetourLignes::Trace::Laissee)
                            throw ArretParcours{};
                        autre = autre || t == RetourLignes::Trace::Autre;
                    });
                } catch (const ArretParcours&) {
                    return Engagement::Validee;
                }
                // No row left as written: if every row is as it was before, the block never
                // committed; any row in another state makes it uncertain.
                return autre ? Engagement::Incertaine : Engagement::JamaisValidee;
            };
            // A block without its end line (only the last can be) was cut before its commit,
            // or the journal was cut after it: what the database shows decides.
            if (!blocs.isEmpty() && !blocs.last().complet && engagement(blocs.last()) != Engagement::JamaisValidee) {
                r.issue = Issue::Illisible;
                r.erreur = QStringLiteral("Le journal %1 s'arrête au milieu du bloc de l'opération %2, que le traitement a "
                                          "validée : ses lignes ne peuvent pas toutes être rétablies. Rien n'a été modifié.")
                               .arg(QDir::toNativeSeparators(journal), blocs.last().modele);
                throw Abandon{};
            }
            // Newest block first, so each block is undone on top of the state that the later
            // blocks left.
            for (auto b = blocs.crbegin(); b != blocs.crend(); ++b) {
                bool valide = b->complet && b->etat == BlocJournal::Etat::Validee;
                if (b->complet && b->etat == BlocJournal::Etat::Inconnue) {
                    // The run ended between this block's flush and its mark, or the marks were
                    // taken out.
                    const Engagement e = engagement(*b);
                    if (e == Engagement::Incertaine) {
                        // Rows in another state are only noted as uncertain, and the block is then
                        // skipped, neither undone nor listed as ignored.
                        lecture->parcourir(*b, [&](const InstructionJournal& i) {
                            verifierInterruption();
                            if (retour.trace(i) == RetourLignes::Trace::Autre)
                                retour.noterIncertaine(i);
                        });
                        continue;
                    }
                    valide = e == Engagement::Validee;
                }
                if (!valide) {
                    if (b->instructions > 0)
                        r.ignorees << b->modele;
                    continue;
                }
                // Rows put back first (parents before children), then restored, then the
                // inserted ones removed (children before parents).
                for (const auto genre : {InstructionJournal::Genre::Reinserer, InstructionJournal::Genre::Retablir,
                                         InstructionJournal::Genre::Supprimer}) {
                    QStringList tables;
                    for (const auto& gt : b->genresTables)
                        if (gt.first == int(genre))
                            tables << gt.second;
                    // Sorted to give a fixed starting order before parentsDAbord arranges the
                    // tables.
                    tables.sort();
                    tables = structures.parentsDAbord(tables);
                    if (genre == InstructionJournal::Genre::Supprimer)
                        std::reverse(tables.begin(), tables.end());
                    // Each table walks the whole block again and keeps only its own genre and
                    // table, so a block is read once per genre and table.
                    for (const QString& table : tables)
                        lecture->parcourir(*b, [&](const InstructionJournal& i) {
                            if (i.genre != genre || i.table != table)
                                return;
                            verifierInterruption();
                            // Only rows that appliquer reports count as restored; faites counts
                            // every instruction handled and drives a progress signal every 1000.
                            if (retour.appliquer(i))
                                ++r.lignes;
                            if (++faites % 1000 == 0)
                                Q_EMIT progression(faites, total);
                        });
                }
            }
            Q_EMIT progression(total, total);
            r.conflits = retour.conflits();
            r.nombreConflits = retour.nombreConflits();
            r.comptes = ComptesModifications::difference(avant, ComptesModifications::lire(m_base));
            {
                // No cancellation may reach the commit.
                const std::lock_guard<std::mutex> verrou(m_verrou);
                // Cleared before the last check, so interrompre does nothing from here on: a
                // cancel that came earlier is caught by the next line, and a later one cannot
                // touch the commit.
                m_enCours = false;
            }
            verifierInterruption();
            // The journal is checked again for changes since it was read; if it changed, nothing
            // done here is kept.
            if (!lecture->inchange()) {
                r.issue = Issue::Illisible;
                r.erreur = lecture->texteChange();
                throw Abandon{};
            }
            // Any conflict refuses the whole undo, which is rolled back with no row counted; the
            // conflicts stay in r for texteEchec.
            if (r.nombreConflits > 0) {
                tr.rollback();
                r.issue = Issue::Refusee;
                r.lignes = 0;
            } else {
                // A simulation goes through every step and counts rows, then rolls back while
                // still reporting Faite.
                if (simulation)
                    tr.rollback();
                else
                    tr.commit();
                r.issue = Issue::Faite;
            }
        }
    } catch (const Abandon&) {
        // r says why.
    } catch (const Interruption&) {
        r.issue = Issue::Interrompue;
    } catch (const ErreurLectureJournal& e) {
        r.issue = Issue::Illisible;
        r.erreur = e.texte();
    } catch (const DbError& e) {
        // A database error raised after interrompre set the flag is reported as an interruption
        // rather than as an error.
        r.issue = m_interrompu ? Issue::Interrompue : Issue::Erreur;
        r.erreur = e.texte();
    }
    if (r.issue != Issue::Faite) {
        try {
            // Covers every failure, including AutreBase, where the transaction never started.
            if (tr.isActive())
                tr.rollback();
        } catch (const DbError&) {
            // r says why already: a roll-back refused by a lost connection adds nothing.
        }
        r.lignes = 0;
    }
    {
        const std::lock_guard<std::mutex> verrou(m_verrou);
        m_enCours = false;
        // Done under the lock, so no cancel can slip in between clearing m_enCours and this step.
        if (m_interrompu)
            m_base.oublierAnnulation();
    }
    return r;
}

QStringList Annulation::Resultat::lignesSortie() const
{
    QStringList l{QStringLiteral("Annulation du traitement du ") + moment.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))};
    if (simulation)
        l << QStringLiteral("Simulation : l'annulation n'est pas enregistrée.");
    for (const QString& op : ignorees)
        l << QStringLiteral("Opération %1 : elle n'a pas été validée par le traitement, rien à défaire.").arg(op);
    // A failed undo reports only its header and the ignored operations; the per-table counts and
    // the total belong to a finished undo, simulation included.
    if (issue != Issue::Faite)
        return l;
    for (const CompteTable& c : comptes)
        l << ComptesModifications::ligne(QStringLiteral("Annulation"), c);
    l << QStringLiteral("Annulation terminée : %1 ligne(s) rétablie(s).").arg(lignes);
    return l;
}

QString Annulation::Resultat::texteEchec() const
{
    switch (issue) {
    case Issue::Faite:
        return {};
    case Issue::Refusee: {
        QStringList l{QStringLiteral("Annulation refusée : %1 ligne(s) ont changé depuis le traitement ; rien n'a été "
                                     "modifié.")
                          .arg(nombreConflits)};
        for (const Conflit& c : conflits)
            l << QStringLiteral("%1 %2 : %3").arg(c.table, c.cle, c.raison);
        // Adds how many counted conflicts were not listed: for example, 7 counted and 5 listed add
        // "... et 2 autre(s)".
        if (nombreConflits > conflits.size())
            l << QStringLiteral("... et %1 autre(s).").arg(nombreConflits - conflits.size());
        return l.join(QLatin1Char('\n'));
    }
    case Issue::Interrompue:
        return QStringLiteral("Annulation interrompue : rien n'a été modifié.");
    case Issue::Erreur:
        return erreur + QStringLiteral("\nL'annulation n'a pas abouti : rien n'a été modifié.");
    case Issue::Illisible:
    case Issue::AutreBase:
        return erreur;
    }
    // Reached only for a value outside the listed issues.
    return erreur;
}
