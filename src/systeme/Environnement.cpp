#include "systeme/Environnement.h"
#include "systeme/Plateforme.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString& dossierImpose()
{
    static QString dossier;
    return dossier;
}
} // namespace

void DefinirDossierExecutable(const QString& dossier)
{
    dossierImpose() = dossier;
}

QString DossierExecutable()
{
    return AvecSeparateurFinal(dossierImpose().isEmpty() ? QCoreApplication::applicationDirPath()
                                                         : QDir(dossierImpose()).absolutePath());
}

QString AvecSeparateurFinal(const QString& chemin)
{
    return chemin.endsWith(QLatin1Char('/')) ? chemin : chemin + QLatin1Char('/');
}

QString VersSeparateurs(const QString& chemin)
{
    QString c = chemin;
    c.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return c;
}

QString CheminComplet(const QString& chemin)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(chemin));
}

QString DossierDonnees()
{
    return DossierApplicationLocal();
}

QString NomDansPlaceReseau(const QString& nom)
{
    return nom.size() <= 15 ? nom : QString();
}

QString TexteSansDossierDonnees()
{
    return QStringLiteral("Aucun dossier de données : ni XDG_DATA_HOME ni HOME ne donnent un chemin absolu. Le journal "
                          "du traitement et le journal d'annulation ne peuvent pas être écrits, le traitement n'est "
                          "pas lancé : rien n'a été modifié.\r\nDéfinissez HOME (ou XDG_DATA_HOME, un chemin "
                          "absolu) pour le compte qui lance le programme, par exemple User= ou Environment= dans "
                          "le service systemd, puis relancez.");
}
