#include "app/CommandLine.h"
#include "app/widgets/Lancement.h"
#include "config/Environnement.h"

#include <QApplication>
#include <QCoreApplication>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// Standard output that cannot be written (a full disk, a closed pipe) fails the command,
// whatever else it did: its summary and counts are lost, and a script must not read success.
int verifierSortie(int code)
{
    errno = 0;
    const bool vide = std::fflush(stdout) == 0;
    const int erreur = errno;
    if (vide && !std::ferror(stdout))
        return code;
    std::fprintf(stderr,
                 "La sortie standard ne peut pas être écrite (%s) : ce que la commande y écrivait est perdu. Ce qui "
                 "a été enregistré dans la base le reste, journaux compris ; donnez-lui une sortie qui peut être "
                 "écrite (un fichier sur un disque qui a de la place, un programme qui la lit).\n",
                 erreur ? std::strerror(erreur) : "erreur d'écriture");
    return 74;   // EX_IOERR
}

} // namespace

int main(int argc, char* argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const OptionsLigneCommande options = AnalyserLigneCommande(args);
    // A closed pipe is an error to report, not a signal that ends the process unseen.
    std::signal(SIGPIPE, SIG_IGN);
    if (options.version && options.erreur.isEmpty()) {
        std::printf("%s\n", VersionLigneCommande().toLocal8Bit().constData());
        return verifierSortie(0);
    }
    if (options.aide || !options.erreur.isEmpty()) {
        if (!options.erreur.isEmpty())
            std::fprintf(stderr, "%s\n", options.erreur.toLocal8Bit().constData());
        std::fputs(UsageLigneCommande().toLocal8Bit().constData(), options.aide ? stdout : stderr);
        return options.aide ? verifierSortie(0) : 64;
    }
    if (!options.racine.isEmpty())
        DefinirDossierExecutable(options.racine);

    if (options.sansFenetre()) {
        QCoreApplication app(argc, argv);
        return verifierSortie(ExecuterSansFenetre(options));
    }
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Without a display Qt aborts, leaving a core dump and an exit code of 134.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("Aucun affichage (ni DISPLAY ni WAYLAND_DISPLAY) : la fenêtre ne peut pas s'ouvrir.\n"
                   "Lancez le programme dans une session graphique ou sous xvfb-run, ou employez un mode sans "
                   "fenêtre (--help les liste).\n",
                   stderr);
        return 1;
    }
#endif
    QApplication app(argc, argv);
    return ExecuterFenetre(options);
}
