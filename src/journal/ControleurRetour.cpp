/*
 * Drives the undo of a run from its journal for the operator. confirmer either shows why the
 * journal cannot be read or asks the question with the run's moment and row count. defaire then
 * reopens a lost connection, checks the session and any pending interruption, and claims the
 * journal's centre. It then runs Retour on the session's database and reports the outcome through
 * OperatorInterface. commencer opens the interruption that interrompre may request and that
 * defaire closes on leaving. The path of the last journal that wrote rows is kept under m_verrou
 * by retenir, dernier and lancer.
 */
#include "journal/ControleurRetour.h"

#include "journal/LectureJournal.h"
#include "db/ComptesModifications.h"
#include "db/Connexion.h"
#include "db/OccupationCentre.h"
#include "db/Session.h"
#include "operator/OperatorInterface.h"

#include <QFileInfo>
#include <QScopeGuard>

namespace {

const QString kFormatMoment = QStringLiteral("dd/MM/yyyy HH:mm:ss");

// Lets journal paths be compared however they were written. The canonical path resolves links and
// is empty when the file does not exist; the absolute path is used then.
QString canonique(const QString& chemin)
{
    const QString c = QFileInfo(chemin).canonicalFilePath();
    return c.isEmpty() ? QFileInfo(chemin).absoluteFilePath() : c;
}

} // namespace

ControleurRetour::ControleurRetour(Session& session, OperatorInterface& operateur, QObject* parent)
    : QObject(parent), m_session(session), m_operateur(operateur)
{
}

// An empty path leaves the remembered journal as it was, and a journal with no rows clears it, so
// only a journal with rows to undo is remembered.
void ControleurRetour::retenir(const QString& journal, qint64 lignes)
{
    if (journal.isEmpty())
        return;
    const std::lock_guard<std::mutex> verrou(m_verrou);
    m_dernier = lignes > 0 ? canonique(journal) : QString();
}

QString ControleurRetour::dernier() const
{
    const std::lock_guard<std::mutex> verrou(m_verrou);
    return m_dernier;
}

QString ControleurRetour::texteQuestion(const QDateTime& moment, qint64 lignes)
{
    return QStringLiteral("Défaire le traitement du %1 ?\r\n%2 ligne(s) seront remises dans leur état d'avant le "
                          "traitement.")
        .arg(moment.toString(kFormatMoment))
        .arg(lignes);
}

bool ControleurRetour::confirmer(const QString& journal)
{
    // lire() says nothing of why a file cannot be read: the reading does.
    try {
        const LectureJournal lecture(journal);
    } catch (const ErreurLectureJournal& e) {
        m_operateur.erreur(e.texte());
        return false;
    }
    const Retour::Apercu apercu = Retour::lire(journal);
    if (!apercu.moment.isValid()) {   // changed under us since
        m_operateur.erreur(QStringLiteral("Le journal %1 ne peut plus être lu : rien n'a été modifié. Vérifiez le "
                                          "fichier puis recommencez.")
                               .arg(journal));
        return false;
    }
    // True only when the operator answers yes. The text shows the moment as dd/MM/yyyy HH:mm:ss
    // and the number of rows that lire counted.
    return m_operateur.question(texteQuestion(apercu.moment, apercu.lignes));
}

void ControleurRetour::commencer()
{
    m_interruption.ouvrir();
}

void ControleurRetour::interrompre()
{
    m_interruption.demander(0);
}

Retour::Resultat ControleurRetour::defaire(const QString& journal)
{
    // Closes the interruption that commencer opened on every way out of defaire, the early returns
    // of pret and reserver included.
    const auto fin = qScopeGuard([this] { m_interruption.fermer(); });
    Retour::Resultat r;
    // When pret fails, nothing has been claimed. r holds its error or the Interrompue outcome,
    // already shown.
    if (!pret(r))
        return r;
    // As --annuler: never while a run of the journal's centre is in progress on any workstation.
    OccupationCentre occupation(m_session.dbZelto());
    if (!reserver(occupation, journal, r))
        return r;
    // Reached with the centre claimed, or with an unreadable header that reserver let through, so
    // that Retour itself reports it.
    r = lancer(journal);
    try {
        occupation.liberer();   // before the box, which may stay open
    } catch (const DbError&) {
        // The claim goes with the attachment; the undo's own outcome is what is told.
    }
    rendreCompte(r);
    return r;
}

// Order matters: a lost connection is reopened first, then the session is checked, and only then a
// pending interruption. That interruption is reported as Interrompue before anything is changed.
bool ControleurRetour::pret(Retour::Resultat& r)
{
    // As a run: after a lost connection, a new attachment rather than an error on the dead one.
    if (!RetablirConnexion(m_session, m_operateur))
        return false;   // its message is shown
    if (!m_session.connectee()) {
        r.erreur = QStringLiteral("La connexion à la base n'est pas ouverte : le traitement ne peut être défait. "
                                  "Relancez le programme une fois le serveur joignable.");
        m_operateur.erreur(r.erreur);
        return false;
    }
    if (m_interruption.demandee()) {
        r.issue = Retour::Issue::Interrompue;
        rendreCompte(r);
        return false;
    }
    return true;
}

bool ControleurRetour::reserver(OccupationCentre& occupation, const QString& journal, Retour::Resultat& r)
{
    try {
        const fichier_journal::EnteteJournal entete = LectureJournal(journal).entete();
        // reserver gives the occupant that already holds the centre, or nothing once the claim is
        // taken.
        if (const auto autre = occupation.reserver(entete.centre, entete.multiCentre)) {
            r.erreur = OccupationCentre::texteRefus(*autre, entete.centre, entete.multiCentre);
            m_operateur.statut(QStringLiteral("Annulation non faite : rien n'a été modifié."));
            m_operateur.erreur(r.erreur);
            return false;
        }
    } catch (const ErreurLectureJournal&) {
        // The undo itself says why the journal cannot be read.
    } catch (const DbError& e) {
        // Marks the session with erreurInattendue, as lancer does after an Erreur outcome; nothing
        // has been changed yet.
        m_session.erreurInattendue();
        r.erreur = e.texte();
        m_operateur.erreur(r.erreur);
        return false;
    }
    return true;
}

Retour::Resultat ControleurRetour::lancer(const QString& journal)
{
    Retour retour(m_session.dbZelto(), m_interruption);
    // DirectConnection: each progression signal is passed on by the thread that runs executer,
    // while the local retour still exists.
    connect(&retour, &Retour::progression, this, &ControleurRetour::progression, Qt::DirectConnection);
    m_operateur.statut(QStringLiteral("Annulation du traitement..."));
    const Retour::Resultat r = retour.executer(journal, false);
    if (r.issue == Retour::Issue::Erreur)
        m_session.erreurInattendue();
    // Only a completed undo of the same file, compared by canonical path, forgets the remembered
    // journal, so dernier no longer returns it.
    if (r.issue == Retour::Issue::Faite) {
        const std::lock_guard<std::mutex> verrou(m_verrou);
        if (m_dernier == canonique(journal))
            m_dernier.clear();
    }
    return r;
}

void ControleurRetour::rendreCompte(const Retour::Resultat& r)
{
    if (r.issue != Retour::Issue::Faite) {
        m_operateur.statut(QStringLiteral("Annulation non faite : rien n'a été modifié."));
        m_operateur.erreur(r.texteEchec());
        return;
    }
    // The change counts go to the summary's details, as a run's do.
    QStringList comptes;
    // Each table's count becomes a line like a run's, under the label Annulation. The same lines
    // are taken out of the output text so the summary does not show them twice beside the details.
    for (const CompteTable& c : r.comptes)
        comptes << ComptesModifications::ligne(QStringLiteral("Annulation"), c);
    QStringList texte;
    for (const QString& l : r.lignesSortie())
        if (!comptes.contains(l))
            texte << l;
    m_operateur.statut(QStringLiteral("Annulation terminée."));
    m_operateur.resume(texte.join(QLatin1Char('\n')), comptes);
}
