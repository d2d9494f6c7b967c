/*
 * Path helpers for where the program stands and where its data goes, plus French texts for a
 * library that failed to load and for a missing data folder. The executable's folder is the
 * override set by DefinirDossierExecutable when one is set, else Qt's application folder. It is
 * always returned with a final "/".
 */
#include "systeme/Environnement.h"
#include "systeme/Plateforme.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

namespace {
QString& dossierImpose()
{
    // Empty means no override.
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
    // An override "demo", with the current folder "/srv", gives "/srv/demo/".
    return AvecSeparateurFinal(dossierImpose().isEmpty() ? QCoreApplication::applicationDirPath()
                                                         : QDir(dossierImpose()).absolutePath());
}

QString AvecSeparateurFinal(const QString& chemin)
{
    // Only "/" is checked: "/opt/app" becomes "/opt/app/", and "/opt/app/" stays as it is.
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
    // With the current folder "/home/u", "../data/./x" gives "/home/data/x".
    return QDir::cleanPath(QDir::current().absoluteFilePath(chemin));
}

QString DossierDonnees()
{
    return DossierApplicationLocal();
}

QString NomDansPlaceReseau(const QString& nom)
{
    // A name of 15 characters or fewer comes back unchanged; a 16-character name gives an empty
    // text.
    return nom.size() <= 15 ? nom : QString();
}

QString TexteErreurChargement(const QString& texteSysteme, const QString& fichier, unsigned long code)
{
    // An insert is %n (n from 1 to 99) with an optional !printf format!; the loader's texts
    // have one, the module. Filled in one pass: a name holding "%1" is not read again.
    static const QRegularExpression insert(QStringLiteral("%([1-9][0-9]?)(![^!]*!)?"));
    // With the system text "Impossible de charger %1.", the file "a.dll" and code 42, the result
    // is "Impossible de charger a.dll. (Code : 42)".
    QString texte;
    qsizetype debut = 0;
    for (auto it = insert.globalMatch(texteSysteme); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        texte += texteSysteme.mid(debut, m.capturedStart() - debut);
        texte += fichier;
        debut = m.capturedEnd();
    }
    texte += texteSysteme.mid(debut);
    return QStringLiteral("%1 (Code : %2)").arg(texte, QString::number(code));
}

QString TexteSansDossierDonnees()
{
    return QStringLiteral("Aucun dossier de données : ni XDG_DATA_HOME ni HOME ne donnent un chemin absolu. Le journal "
                          "du traitement et le journal d'annulation ne peuvent pas être écrits, le traitement n'est "
                          "pas lancé : rien n'a été modifié.\r\nDéfinissez HOME (ou XDG_DATA_HOME, un chemin "
                          "absolu) pour le compte qui lance le programme, par exemple User= ou Environment= dans "
                          "le service systemd, puis relancez.");
}
