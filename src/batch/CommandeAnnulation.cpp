/*
 * Runs the command-line undo of a run from its journal and turns the outcome into a process exit
 * code. The journal's header is read first. Then the module is started and a connection opened.
 * Then the journal's centre is claimed, and only after that does Annulation take the run back. A
 * SignauxLot created by ExecuterCommandeAnnulation spans all of this: between steps a received
 * signal ends the command with 128 plus the signal number, and during the undo it holds a callback
 * that interrupts the Annulation.
 */
#include "batch/CommandeAnnulation.h"

#include "annulation/Annulation.h"
#include "annulation/LectureJournal.h"
#include "batch/SignauxLot.h"
#include "config/FichierConfig.h"
#include "db/Client.h"
#include "db/Connexion.h"
#include "db/OccupationCentre.h"
#include "db/Session.h"
#include "operator/OperatorInterface.h"

#include <QScopeGuard>
#include <QTextStream>
#include <csignal>

namespace {

enum CodeSortie { Reussi = 0, Illisible = 1, SansConnexion = 2, ErreurInattendue = 5, Refusee = 6, CentreOccupe = 7 };

int executer(const QString& journal, OperatorInterface& operateur, bool simuler, SignauxLot& signaux)
{
    const QString interrompue = QStringLiteral("Annulation interrompue : rien n'a été modifié.");
    // The ending text is set before the first step, so a signal that comes at any moment has the
    // right line to report.
    signaux.setTexteFin((interrompue + QLatin1Char('\n')).toUtf8());
    const auto avantDebut = [&] {
        signaux.acquitter();
        operateur.erreur(interrompue);
        // 128 plus the signal number, the usual shell convention: SIGINT gives 130.
        return 128 + signaux.signalRecu();
    };
    // A file that is no journal is refused before connecting.
    journal_annulation::EnteteJournal entete;
    try {
        const LectureJournal lecture(journal);
        entete = lecture.entete();
    } catch (const ErreurLectureJournal& e) {
        operateur.erreur(e.texte());
        return Illisible;
    }
    if (signaux.signalRecu())
        return avantDebut();
    DemarrerModule();
    Session session;
    const bool connecte = OuvrirConnexionAuDemarrage(session, operateur);
    // The signal is checked whatever the connection's outcome, so an interruption is reported
    // ahead of a failed connection.
    if (signaux.signalRecu())
        return avantDebut();
    if (!connecte)
        return SansConnexion;

    // An undo while a run of its centre is in progress would fight it row by row: it waits its
    // turn like a run, and holds the centre for its own time.
    OccupationCentre occupation(session.dbZelto);
    try {
        // reserver returns the run that holds the centre, if any; the undo then stops with
        // CentreOccupe before touching a row.
        if (const auto autre = occupation.reserver(entete.centre, entete.multiCentre)) {
            operateur.erreur(OccupationCentre::texteRefus(*autre, entete.centre, entete.multiCentre));
            return CentreOccupe;
        }
    } catch (const DbError& e) {
        operateur.erreur(e.texte());
        return ErreurInattendue;
    }

    Annulation annulation(session.dbZelto);
    Annulation::Resultat r;
    {
        signaux.confier([&annulation] { annulation.interrompre(); });
        // The guard takes the callback back on every way out of the block, exceptions included, so
        // no later signal calls interrompre on a finished undo.
        const auto rendre = qScopeGuard([&signaux] { signaux.confier({}); });
        r = annulation.annuler(journal, simuler);
    }
    QTextStream sortie(stdout);
    sortie.setEncoding(QStringConverter::Utf8);
    // An unreadable journal produces no output lines, only the error.
    if (r.issue != Annulation::Issue::Illisible)
        for (const QString& l : r.lignesSortie())
            sortie << l << '\n';
    sortie.flush();
    if (r.issue != Annulation::Issue::Faite)
        operateur.erreur(r.texteEchec());
    switch (r.issue) {
    case Annulation::Issue::Faite: return Reussi;
    case Annulation::Issue::Refusee: return Refusee;
    case Annulation::Issue::Illisible: return Illisible;
    case Annulation::Issue::AutreBase: return SansConnexion;
    case Annulation::Issue::Erreur: return ErreurInattendue;
    case Annulation::Issue::Interrompue: {
        const int signal = signaux.signalRecu();
        // An interruption with no recorded signal still reports as SIGINT, giving 130.
        return 128 + (signal ? signal : SIGINT);
    }
    }
    // Reached only when the issue holds a value outside the enumerators.
    return ErreurInattendue;
}

} // namespace

int ExecuterCommandeAnnulation(const QString& journal, OperatorInterface& operateur, bool simuler)
{
    SignauxLot signaux;
    const int code = executer(journal, operateur, simuler, signaux);
    // Acknowledged once the command has ended, so a later signal is no longer taken as
    // interrupting it. The engine is stopped only after the Session inside executer is gone.
    signaux.acquitter();
    fb::Client::arreter();
    return code;
}
