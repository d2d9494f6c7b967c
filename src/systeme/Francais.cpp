/*
 * Fixes every format a person reads on French of France, whatever the machine's locale, and
 * installs Qt's French texts at most once per process.
 */
#include "systeme/Francais.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace francais {

QLocale locale()
{
    return QLocale(QLocale::French, QLocale::France);
}

QString date(const QDate& date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

QString heure(const QTime& heure)
{
    return heure.toString(QStringLiteral("HH:mm:ss"));
}

QString dateHeure(const QDateTime& moment)
{
    return date(moment.date()) + QLatin1Char(' ') + heure(moment.time());
}

QString nombre(double valeur)
{
    QLocale l = locale();
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    // With 'g' and 15 digits, 1234.5 gives "1234,5" and 0.1 gives "0,1", with no thousands
    // separator.
    return l.toString(valeur, 'g', 15);
}

QString separateurDecimal()
{
    return locale().decimalPoint();
}

bool installer()
{
    // The default locale is set on every call, even before an application exists. Only the
    // translator needs one.
    QLocale::setDefault(locale());
    static bool installe = false;
    if (installe || !QCoreApplication::instance())
        return installe;
    // The Windows zip carries qtbase_fr.qm in "translations" beside the program; Debian's
    // qt6-translations-l10n puts it in Qt's own folder.
    const QStringList dossiers = {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& dossier : dossiers) {
        // Parented to the application so that it lives as long as the application does. A
        // translator that failed to load is deleted at once, and the next folder is tried.
        auto* traducteur = new QTranslator(QCoreApplication::instance());
        if (traducteur->load(locale(), QStringLiteral("qtbase"), QStringLiteral("_"), dossier)) {
            QCoreApplication::installTranslator(traducteur);
            installe = true;
            return true;
        }
        delete traducteur;
    }
    return false;
}

} // namespace francais
