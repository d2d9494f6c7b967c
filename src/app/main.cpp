/*
 * Chooses the program's mode from the command line and runs it. The options are parsed once;
 * version, help or a parse error then end the program at once, and --racine is applied. The
 * report, the windowless commands and the window follow in that order, each with the Qt
 * application class it needs. Only the window needs a display: the report gets QtGui on a
 * windowless platform, and the other commands get a core application.
 */
#include "app/widgets/Lancement.h"
#include "commandes/CodesSortie.h"
#include "firebird/DbError.h"
#include "commandes/CommandLine.h"
#include "systeme/SignauxLot.h"
#include "commandes/ConsoleOperator.h"
#include "rapport/CommandeRapport.h"
#include "systeme/Environnement.h"
#include "systeme/Francais.h"
#include "systeme/Plateforme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    PreparerConsole();
    const QStringList args = ArgumentsProgramme(argc, argv);
    const OptionsLigneCommande options = AnalyserLigneCommande(args);
    IgnorerTubesFermes();
    // Checked before help, so --version --help prints the version only; after a parse error the
    // version is not printed and the error path below runs.
    if (options.version && options.erreur.isEmpty()) {
        std::printf("%s\n", VersionLigneCommande().toUtf8().constData());
        return VerifierSortieStandard(code_sortie::Reussi);
    }
    // A parse error writes its message and then the usage to stderr and exits with the usage code;
    // --help alone writes the usage to stdout.
    if (options.aide || !options.erreur.isEmpty()) {
        if (!options.erreur.isEmpty())
            std::fprintf(stderr, "%s\n", options.erreur.toUtf8().constData());
        std::fputs(UsageLigneCommande().toUtf8().constData(), options.aide ? stdout : stderr);
        return options.aide ? VerifierSortieStandard(code_sortie::Reussi) : code_sortie::Usage;
    }
    // Applied before any mode starts, so every one of them behaves as if the executable were
    // there.
    if (!options.racine.isEmpty())
        DefinirDossierExecutable(options.racine);

    if (!options.rapport.isEmpty()) {
        // The PDF writer needs QtGui's fonts, never a display.
        qputenv("QT_QPA_PLATFORM", PlateformeSansFenetre());
        QGuiApplication app(argc, argv);
        francais::installer();
        ConsoleOperator operateur;
        return VerifierSortieStandard(ExecuterCommandeRapport(options.rapport, options.fichierRapport, operateur));
    }
    if (options.sansFenetre()) {
        QCoreApplication app(argc, argv);
        francais::installer();
        // A database error that no step of the command expected ends it as an unexpected
        // error with the server's text, never as a crash.
        try {
            return VerifierSortieStandard(ExecuterSansFenetre(options));
        } catch (const DbError& e) {
            std::fprintf(stderr, "Erreur inattendue : %s\n", e.texte().toUtf8().constData());
            return VerifierSortieStandard(code_sortie::ErreurInattendue);
        }
    }
    // Without a display Qt aborts, leaving a core dump and an exit code of 134.
    if (AffichageAbsent()) {
        std::fputs("Aucun affichage (ni DISPLAY ni WAYLAND_DISPLAY) : la fenêtre ne peut pas s'ouvrir.\n"
                   "Lancez le programme dans une session graphique ou sous xvfb-run, ou employez un mode sans "
                   "fenêtre (--help les liste).\n",
                   stderr);
        return code_sortie::Echec;
    }
    // Reached only when a display is present and no windowless mode was chosen.
    LibererConsolePropre();
    QApplication app(argc, argv);
    return ExecuterFenetre(options);
}
