/*
 * Prints the configuration in force as key=value lines on standard output, after DemarrerModule
 * has read it as at start; when the configuration file is not there, the message goes to standard
 * error and the exit code is Echec.
 */
#include "commandes/CommandeConfig.h"
#include "commandes/CodesSortie.h"

#include "config/ConfigPrg.h"
#include "config/FichierConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

int ExecuterCommandeConfig()
{
    DemarrerModule();
    // The default values of a file that is not there are in force nowhere else.
    const QString fichier = FichierConfigLu();
    // isFile is false for a missing path and also for a directory.
    if (!QFileInfo(fichier).isFile()) {
        QTextStream erreur(stderr);
        erreur.setEncoding(QStringConverter::Utf8);
        erreur << TexteConfigAbsente(fichier, EchecCreationConfig()) << '\n';
        return code_sortie::Echec;
    }

    QTextStream sortie(stdout);
    sortie.setEncoding(QStringConverter::Utf8);
    // Paths in the system's own form: backslashes on Windows.
    const auto ligne = [&](const char* cle, const QString& valeur) { sortie << cle << '=' << valeur << '\n'; };
    ligne("Nom", ConfigPrg.Nom);
    ligne("IPServeur", ConfigPrg.IPServeur);
    ligne("PortDonnee", ConfigPrg.PortDonnee);
    ligne("Alias", ConfigPrg.Alias);
    ligne("Centre", QString::number(ConfigPrg.Centre));
    ligne("ServeurChoisi", QString::number(ConfigPrg.ServeurChoisi));
    ligne("Racine", QDir::toNativeSeparators(ConfigPrg.Racine));
    ligne("Temporaire", QDir::toNativeSeparators(ConfigPrg.Temporaire));
    ligne("NiveauDebug", QString::number(ConfigPrg.NiveauDebug));
    // Last line: the path of the file that was read.
    ligne("Fichier", QDir::toNativeSeparators(FichierConfigLu()));
    sortie.flush();
    return code_sortie::Reussi;
}
