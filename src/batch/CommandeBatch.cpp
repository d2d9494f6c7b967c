/*
 * Runs a batch job file from the command line, for real or simulated, and maps the run's outcome
 * to an exit code. executer reads the job and counts its operations, opens the preview file when
 * one is asked for, and connects. It then applies the job's source choice and boxes to the same
 * ControleurSelection and ControleurOptions the page uses, and lets Traitement run. A SignauxLot
 * owned by ExecuterCommandeBatch covers the whole command: between steps a signal returns through
 * interrompuAvant, and during the run it holds a callback that asks Traitement to stop. Results go
 * to standard output as UTF-8, and errors go through the OperatorInterface.
 */
#include "batch/CommandeBatch.h"

#include "operator/OperatorInterface.h"
#include "batch/ControleurOptions.h"
#include "batch/ControleurSelection.h"
#include "batch/FichierLot.h"
#include "batch/Operations.h"
#include "batch/SignauxLot.h"
#include "batch/Traitement.h"
#include "annulation/ApercuChangements.h"
#include "config/ConfigPrg.h"
#include "config/Environnement.h"
#include "config/FichierSortie.h"
#include "config/FichierConfig.h"
#include "db/Connexion.h"
#include "db/Session.h"

#include <QDir>
#include <QScopeGuard>
#include <QTextStream>
#include <csignal>
#include <cstdio>

namespace {

// Process exit codes; a signal gives 128 plus its number instead of one of these.
enum CodeSortie {
    Reussi = 0,
    Arrete = 1,
    SansConnexion = 2,
    AvecErreurs = 3,
    SauvegardeEchouee = 4,
    ErreurInattendue = 5,
    CentreOccupe = 7,
};

QString lignesLf(QString texte)
{
    // Both LF CR and CR LF pairs become a single LF, so "a\r\n\r\nb" ends as "a\n\nb" with both
    // breaks kept; a lone CR stays.
    texte.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    texte.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return texte;
}

// A signal seen between two steps, before the run could be asked to stop: nothing was changed.
int interrompuAvant(SignauxLot& signaux, OperatorInterface& operateur, int nombre)
{
    signaux.acquitter();
    operateur.statut(QStringLiteral("Traitement interrompu."));
    // The interruption text is printed as for a run stopped before its first operation: 0 done out
    // of `nombre`.
    QTextStream(stdout) << Traitement::TexteInterruption(0, nombre) << '\n';
    return 128 + signaux.signalRecu();
}

int nombreOperations(const FichierLot& job)
{
    ValeursOptions v;
    // Each box state of the job is copied into a fresh ValeursOptions, so the count comes from the
    // job alone, before any connection.
    for (auto it = job.cases.cbegin(); it != job.cases.cend(); ++it)
        v.setCoche(it.key(), *it);
    return NombreOperations(v);
}

int executer(const QString& fichierLot, OperatorInterface& operateur, bool simuler, const QString& sauvegarde,
             const QString& fichierApercu, SignauxLot& signaux)
{
    FichierLot job;
    signaux.setTexteFin((Traitement::TexteInterruption(0, 0) + QLatin1Char('\n')).toUtf8());   // none known yet
    try {
        job = FichierLot::lire(fichierLot);
    } catch (const ErreurFichierLot& e) {
        operateur.erreur(e.message());
        return Arrete;
    }
    const int nombre = nombreOperations(job);
    // The end text now carries the real count, replacing the placeholder that covered the reading.
    signaux.setTexteFin((Traitement::TexteInterruption(0, nombre) + QLatin1Char('\n')).toUtf8());
    if (signaux.signalRecu())
        return interrompuAvant(signaux, operateur, nombre);

    // A real run's journal and run log need a data folder: never the root of the file system.
    if (!simuler && DossierDonnees().isEmpty()) {
        operateur.erreur(TexteSansDossierDonnees());
        return Arrete;
    }

    // A preview that cannot be written costs no connection; nothing replaces it until it is whole.
    std::unique_ptr<FichierSortie> apercu;
    // The native-separator form is only for messages; the file itself is opened with the path as
    // given.
    const QString cheminApercu = QDir::toNativeSeparators(fichierApercu);
    if (!fichierApercu.isEmpty()) {
        apercu = std::make_unique<FichierSortie>(fichierApercu);
        if (!apercu->ouvrir()) {
            operateur.erreur(QStringLiteral("Le fichier « %1 » ne peut pas être écrit : %2.\n%3")
                                 .arg(cheminApercu, apercu->cause(), apercu->conseil()));
            return Arrete;
        }
    }

    DemarrerModule();
    Session session;
    // Both controllers are built before connecting, on the session they will query later; the
    // selection controller is given the options controller.
    ControleurOptions options(session, operateur);
    ControleurSelection selection(session, options, operateur);
    const bool connecte = OuvrirConnexionAuDemarrage(session, operateur);
    if (signaux.signalRecu())
        return interrompuAvant(signaux, operateur, nombre);
    if (!connecte)
        return SansConnexion;

    try {
        // The job's own source choice is the one the run counts with: no start state before it.
        job.appliquer(selection, options);
    } catch (const ErreurFichierLot& e) {
        // A bad job entry and a database error while applying it both stop the command with
        // Arrete, before the run starts.
        operateur.erreur(e.message());
        return Arrete;
    } catch (const DbError& e) {
        operateur.erreur(e.texte());
        return Arrete;
    }
    if (signaux.signalRecu())
        return interrompuAvant(signaux, operateur, nombre);

    Traitement traitement(session, options, selection, operateur);
    // The run builds a preview only when a preview file was asked for.
    traitement.setApercuSimulation(apercu != nullptr);
    if (!sauvegarde.isEmpty())
        traitement.setSauvegardeAvant(sauvegarde, [](const QString& ligne) {
            const QByteArray octets = ligne.toLocal8Bit();
            std::fprintf(stderr, "%s\n", octets.constData());
            std::fflush(stderr);
        });
    QTextStream sortie(stdout);
    sortie.setEncoding(QStringConverter::Utf8);
    if (simuler) {
        sortie << Traitement::kBanniereSimulation << '\n';
        // The banner is flushed before the run, so it comes ahead of anything the run writes.
        sortie.flush();
    }
    Traitement::Resultat r;
    {
        // A signal that came since the last step stops the run before its first statement.
        signaux.confier([&traitement] { traitement.interrompre(); });
        // Takes the callback back on every way out of the block, exceptions included, so no later
        // signal calls interrompre on a finished Traitement.
        const auto rendre = qScopeGuard([&signaux] { signaux.confier({}); });
        r = simuler ? traitement.simuler() : traitement.btnTraiterClick();
    }
    // Read once after the run; it gives the exit code of an interrupted run.
    const int signal = signaux.signalRecu();

    // One warning for each name in sqlDynamique.
    for (const QString& nom : r.sqlDynamique)
        operateur.avertissement(QStringLiteral("Simulation : %1 exécute du SQL dynamique (EXECUTE STATEMENT) ; ce qu'il "
                                               "appelle ne peut pas être suivi.")
                                    .arg(nom));
    for (const QString& ligne : r.lignesErreur)
        sortie << ligne << '\n';
    if (r.issue == Traitement::Issue::Interrompu)
        sortie << r.interruption << '\n';
    // A stopped, failed or busy run prints no summary or counts. An interrupted one prints its
    // interruption text first, then the partial summary.
    if (r.issue == Traitement::Issue::Termine || r.issue == Traitement::Issue::Interrompu) {
        sortie << lignesLf(r.resume) << '\n';
        if (r.simulation)
            sortie << Traitement::kGenerateursSimulation << '\n';
        for (const QString& ligne : r.lignesComptes())
            sortie << ligne << '\n';
    }
    if (!r.journalAnnulation.isEmpty())
        sortie << "Journal d'annulation : " << r.journalAnnulation << '\n';
    // Exported only when a file was asked for and the run produced a preview.
    if (apercu && r.apercu) {
        QString cause;
        if (!r.apercu->exporter(*apercu, cause)) {
            // Standard output is flushed first, so the lines already written come before the
            // error.
            sortie.flush();
            operateur.erreur(QStringLiteral("L'aperçu des changements n'a pas pu être écrit dans « %1 » : %2.\n"
                                            "Vérifiez la place libre et les droits sur ce dossier, puis relancez la "
                                            "simulation.")
                                 .arg(cheminApercu, cause));
            // A failed export overrides the run's own outcome.
            return ErreurInattendue;
        }
        sortie << QStringLiteral("Aperçu des changements : %1 ligne(s) dans %2").arg(r.apercu->nombreLignes()).arg(cheminApercu)
               << '\n';
        sortie << r.apercu->texteComptes() << '\n';
    }
    sortie.flush();

    switch (r.issue) {
    // A finished run with at least one error gives 3, not 0.
    case Traitement::Issue::Termine: return r.NbErreurs > 0 ? AvecErreurs : Reussi;
    case Traitement::Issue::Arrete: return Arrete;
    case Traitement::Issue::ErreurInattendue: return ErreurInattendue;
    case Traitement::Issue::SauvegardeEchouee: return SauvegardeEchouee;
    case Traitement::Issue::Interrompu: return 128 + (signal ? signal : SIGINT);   // 130 or 143
    case Traitement::Issue::CentreOccupe: return CentreOccupe;
    }
    return ErreurInattendue;
}

} // namespace

int ExecuterCommandeBatch(const QString& fichierLot, OperatorInterface& operateur, bool simuler, const QString& sauvegarde,
                          const QString& apercu)
{
    SignauxLot signaux;   // before anything: the reading and the connection are part of the run
    const int code = executer(fichierLot, operateur, simuler, sauvegarde, apercu, signaux);
    signaux.acquitter();   // the command has ended by itself, whatever comes now
    // The session is gone: the engine may shut down.
    fb::Client::arreter();
    return code;
}
