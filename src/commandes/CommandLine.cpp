#include "commandes/CommandLine.h"

#include "commandes/CodesSortie.h"
#include "commandes/CommandeRetour.h"
#include "commandes/CommandeBatch.h"
#include "commandes/CommandeConfig.h"
#include "commandes/CommandeDoublons.h"
#include "commandes/CommandeHistorique.h"
#include "commandes/CommandeSauvegarde.h"
#include "commandes/CommandeScript.h"
#include "commandes/ConsoleOperator.h"
#include "db/Client.h"
#include "systeme/LectureBornee.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Every option: its value or its flag, and whether it chooses what the program does (with
// --batch, --sauvegarde is a step of the run; alone, it is a mode of its own).
struct OptionLigne
{
    QLatin1String nom;
    QString OptionsLigneCommande::*valeur = nullptr;
    bool OptionsLigneCommande::*drapeau = nullptr;
    bool mode = true;
    QString OptionsLigneCommande::*seconde = nullptr;   // an option of two values
};

using O = OptionsLigneCommande;
const OptionLigne kOptions[] = {
    {QLatin1String("--racine"), &O::racine, nullptr, false},
    {QLatin1String("--config"), nullptr, &O::config},
    {QLatin1String("--script"), &O::script},
    {QLatin1String("--batch"), &O::batch},
    {QLatin1String("--doublons"), &O::doublons},
    {QLatin1String("--sauvegarde"), &O::sauvegarde},
    {QLatin1String("--sauvegarde-serveur"), &O::sauvegardeServeur},
    {QLatin1String("--annuler"), &O::annuler},
    {QLatin1String("--historique"), nullptr, &O::historique},
    {QLatin1String("--rapport"), &O::rapport, nullptr, true, &O::fichierRapport},
    {QLatin1String("--version"), nullptr, &O::version},
    {QLatin1String("--yes"), nullptr, &O::oui, false},
    {QLatin1String("--simuler"), nullptr, &O::simuler, false},
    {QLatin1String("--apercu"), &O::apercu, nullptr, false},
    {QLatin1String("--help"), nullptr, &O::aide},
};

const OptionLigne* trouverOption(const QString& nom)
{
    for (const OptionLigne& option : kOptions)
        if (option.nom == nom)
            return &option;
    return nullptr;
}

// The option's value: the next argument, refused when missing, empty or itself an option.
QString valeurOption(const QStringList& args, int& i, const QString& nom, QString& erreur)
{
    if (i + 1 >= args.size()) {
        erreur = QStringLiteral("l'option %1 attend une valeur").arg(nom);
        return {};
    }
    const QString v = args.at(++i);
    // An empty name would fall back to the window; an option taken as a name hides a
    // forgotten value.
    if (v.trimmed().isEmpty())
        erreur = nom == QLatin1String("--racine") ? QStringLiteral("l'option --racine attend un dossier")
                                                  : QStringLiteral("l'option %1 attend un nom de fichier").arg(nom);
    else if (v.startsWith(QLatin1String("--")))
        erreur = QStringLiteral("l'option %1 attend une valeur, pas l'option %2 (écrivez ./%2 pour un fichier de ce nom)")
                     .arg(nom, entree::extrait(v));
    return v;
}

// The options that exclude or need each other; the first fault found is the one told.
QString refusCombinaison(const OptionsLigneCommande& o, QStringList modes)
{
    if (!o.sauvegarde.isEmpty() && !o.sauvegardeServeur.isEmpty())
        return QStringLiteral("--sauvegarde et --sauvegarde-serveur s'excluent : n'en donnez qu'une");
    if (!o.batch.isEmpty()) {
        modes.removeAll(QStringLiteral("--sauvegarde"));
        modes.removeAll(QStringLiteral("--sauvegarde-serveur"));
    }
    // A simulation changes nothing, so a backup before it would only mislead.
    if (o.simuler && !o.sauvegarde.isEmpty())
        return QStringLiteral("--simuler et --sauvegarde s'excluent");
    if (o.simuler && !o.sauvegardeServeur.isEmpty())
        return QStringLiteral("--simuler et --sauvegarde-serveur s'excluent");
    if (o.simuler && o.batch.isEmpty() && o.annuler.isEmpty())
        return QStringLiteral("--simuler ne s'emploie qu'avec --batch JOB ou --annuler JOURNAL");
    // Only a simulation's changes can be told before they are made.
    if (!o.apercu.isEmpty() && (o.batch.isEmpty() || !o.simuler))
        return QStringLiteral("--apercu ne s'emploie qu'avec --batch JOB --simuler");
    if (o.oui && o.batch.isEmpty())
        return QStringLiteral("--yes ne s'emploie qu'avec --batch JOB");
    if (modes.size() > 1)
        return QStringLiteral("%1 et %2 s'excluent : n'en donnez qu'une").arg(modes.at(0), modes.at(1));
    return {};
}

} // namespace

OptionsLigneCommande AnalyserLigneCommande(const QStringList& args)
{
    OptionsLigneCommande o;
    QStringList donnees;   // the options given, in order, each once
    QStringList modes;     // those that choose what the program does
    for (int i = 0; i < args.size() && o.erreur.isEmpty(); ++i) {
        const QString& a = args.at(i);
        const QString nom = a == QLatin1String("-h") ? QStringLiteral("--help") : a;
        if (donnees.contains(nom)) {
            o.erreur = QStringLiteral("l'option %1 est donnée deux fois").arg(a);
            break;
        }
        donnees << nom;
        const OptionLigne* option = trouverOption(nom);
        if (!option) {
            o.erreur = QStringLiteral("option inconnue : %1").arg(entree::extrait(a));
            break;
        }
        if (option->valeur) {
            o.*(option->valeur) = valeurOption(args, i, nom, o.erreur);
            if (option->seconde && o.erreur.isEmpty())
                o.*(option->seconde) = valeurOption(args, i, nom, o.erreur);
        } else {
            o.*(option->drapeau) = true;
        }
        if (option->mode)
            modes << nom;
    }
    if (o.erreur.isEmpty())
        o.erreur = refusCombinaison(o, modes);
    return o;
}

QString UsageLigneCommande()
{
    return QStringLiteral(
        // The modes and the options that go with them are the lines below; a usage error names
        // the options at fault. The synopsis stays one line so that the whole text stays short.
        "Usage : module-special [--racine DIR] [un mode, avec les options qui vont avec lui]\n"
        "  sans option       ouvre la fenêtre\n"
        "  --racine DIR      se comporte comme si l'exécutable était dans DIR\n"
        "  --config          affiche la configuration en vigueur (clé=valeur)\n"
        "  --script F        exécute le script SQL F sur la base configurée\n"
        "  --batch JOB       traitement par lot sans fenêtre, d'après le fichier JOB\n"
        "  --yes             avec --batch : répond oui à la question avant le traitement\n"
        "  --simuler         avec --batch ou --annuler : le même travail, entièrement annulé à la fin\n"
        "  --apercu F        avec --batch et --simuler : chaque changement de ligne dans le fichier CSV F\n"
        "  --sauvegarde F    sauvegarde la base dans le fichier F de ce poste (avec --batch : avant le traitement)\n"
        "  --sauvegarde-serveur F\n"
        "                    la même sauvegarde écrite par le serveur dans F, un chemin de sa machine\n"
        "  --annuler J       défait le traitement dont J est le journal d'annulation\n"
        "  --historique      liste les traitements passés (CSV)\n"
        "  --rapport J F     rapport PDF du journal J dans F\n"
        "  --doublons F      écrit les échéances qui se chevauchent dans le fichier CSV F\n"
        "  --version         affiche la version du programme\n"
        "  --help, -h        affiche cette aide\n");
}

QString VersionLigneCommande()
{
    return QStringLiteral("module-special ") + QLatin1String(MSP_VERSION);
}

int ExecuterSansFenetre(const OptionsLigneCommande& options)
{
    fb::FinClient finClient;   // the engine is shut down before the process exits
    if (options.config)
        return ExecuterCommandeConfig();
    if (!options.batch.isEmpty()) {
        ConsoleOperator operateur(ConsoleOperator::Mode::Lot, options.oui);
        const bool surServeur = !options.sauvegardeServeur.isEmpty();
        return ExecuterCommandeBatch(options.batch, operateur, options.simuler,
                                     surServeur ? options.sauvegardeServeur : options.sauvegarde, options.apercu,
                                     surServeur);
    }
    if (!options.annuler.isEmpty()) {
        ConsoleOperator operateur(ConsoleOperator::Mode::Lot, false);
        return ExecuterCommandeRetour(options.annuler, operateur, options.simuler);
    }
    ConsoleOperator operateur;
    if (options.historique)
        return ExecuterCommandeHistorique(operateur);
    if (!options.script.isEmpty())
        return ExecuterCommandeScript(options.script, operateur);
    if (!options.sauvegarde.isEmpty())
        return ExecuterCommandeSauvegarde(options.sauvegarde, false, operateur);
    if (!options.sauvegardeServeur.isEmpty())
        return ExecuterCommandeSauvegarde(options.sauvegardeServeur, true, operateur);
    // sansFenetre() holds: --doublons is the one command left.
    return ExecuterCommandeDoublons(options.doublons, operateur);
}

int VerifierSortieStandard(int code)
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
    return code_sortie::SortieImpossible;
}
