/*
 * Undoes a real run from its undo journal without a window. executer reads the journal's header
 * before connecting, checks for a signal before and after the connection, reserves the journal's
 * centre, then lets Retour apply or simulate the undo and prints its lines. Every issue maps to
 * one exit code. For the whole command the database client is asked to leave signals to the
 * program, and the scope guard in ExecuterCommandeRetour gives them back on every way out.
 */
#include "commandes/CommandeRetour.h"
#include "commandes/CodesSortie.h"

#include "journal/Retour.h"
#include "journal/LectureJournal.h"
#include "config/FichierConfig.h"
#include "firebird/Client.h"
#include "db/Connexion.h"
#include "db/OccupationCentre.h"
#include "db/Session.h"
#include "operator/OperatorInterface.h"
#include "systeme/Interruption.h"
#include "systeme/SignauxLot.h"

#include <QScopeGuard>
#include <QTextStream>
#include <optional>

namespace {

// For example, Refusee gives the Refusee exit code and Interrompue gives the code of the signal
// received.
int codeSortie(Retour::Issue issue, int signal)
{
    switch (issue) {
    case Retour::Issue::Faite: return code_sortie::Reussi;
    case Retour::Issue::Refusee: return code_sortie::Refusee;
    case Retour::Issue::Illisible: return code_sortie::Echec;
    case Retour::Issue::AutreBase: return code_sortie::SansConnexion;
    case Retour::Issue::Erreur: return code_sortie::ErreurInattendue;
    case Retour::Issue::Interrompue: return code_sortie::interruption(signal);
    }
    // Reached only when the issue holds a value outside the listed cases.
    return code_sortie::ErreurInattendue;
}

// An undo while a run of its centre is in progress would fight it row by row: it waits its
// turn like a run, and holds the centre for its own time.
std::optional<int> reserverCentre(OccupationCentre& occupation, const fichier_journal::EnteteJournal& entete,
                                  OperatorInterface& operateur)
{
    try {
        // A set result means another run holds the centre; its refusal text names that run.
        if (const auto autre = occupation.reserver(entete.centre, entete.multiCentre)) {
            operateur.erreur(OccupationCentre::texteRefus(*autre, entete.centre, entete.multiCentre));
            return code_sortie::CentreOccupe;
        }
    } catch (const DbError& e) {
        operateur.erreur(e.texte());
        return code_sortie::ErreurInattendue;
    }
    return std::nullopt;
}

int executer(const QString& journal, OperatorInterface& operateur, bool simuler, Interruption& interruption,
             SignauxLot& signaux)
{
    const QString interrompue = QStringLiteral("Annulation interrompue : rien n'a été modifié.");
    // From here a signal that ends the command reports that nothing was changed.
    signaux.setTexteFin((interrompue + QLatin1Char('\n')).toUtf8());
    // Marks the signal as seen, reports it, and derives the exit code from its number.
    const auto avantDebut = [&] {
        interruption.voir();
        operateur.erreur(interrompue);
        return code_sortie::interruption(interruption.signal());
    };
    // A file that is no journal is refused before connecting.
    fichier_journal::EnteteJournal entete;
    try {
        entete = LectureJournal(journal).entete();
    } catch (const ErreurLectureJournal& e) {
        operateur.erreur(e.texte());
        return code_sortie::Echec;
    }
    if (interruption.demandee())
        return avantDebut();
    DemarrerModule();
    Session session;
    const bool connecte = OuvrirConnexionAuDemarrage(session, operateur);
    // Checked before the connection result, so a signal during a failed connection gives the
    // interruption code.
    if (interruption.demandee())
        return avantDebut();
    if (!connecte)
        return code_sortie::SansConnexion;
    OccupationCentre occupation(session.dbZelto());
    if (const auto code = reserverCentre(occupation, entete, operateur))
        return *code;

    // A signal that came since the connection, the claim included, stops the undo before it begins.
    Retour retour(session.dbZelto(), interruption);
    const Retour::Resultat r = retour.executer(journal, simuler);
    QTextStream sortie(stdout);
    sortie.setEncoding(QStringConverter::Utf8);
    // An unreadable journal prints no lines; every other issue prints what the undo reports.
    if (r.issue != Retour::Issue::Illisible)
        for (const QString& l : r.lignesSortie())
            sortie << l << '\n';
    sortie.flush();
    // Every issue except Faite also sends its failure text to the operator's error output.
    if (r.issue != Retour::Issue::Faite)
        operateur.erreur(r.texteEchec());
    return codeSortie(r.issue, interruption.signal());
}

} // namespace

int ExecuterCommandeRetour(const QString& journal, OperatorInterface& operateur, bool simuler)
{
    Interruption interruption;
    SignauxLot signaux(interruption);
    // Set before executer so that signals reach the program during the connection as well.
    fb::Client::laisserSignauxAuProgramme(true);
    const auto rendre = qScopeGuard([] { fb::Client::laisserSignauxAuProgramme(false); });
    const int code = executer(journal, operateur, simuler, interruption, signaux);
    // Closed after executer has returned, whatever its exit code, before the client stops.
    interruption.fermer();
    fb::Client::arreter();
    return code;
}
