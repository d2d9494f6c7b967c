/*
 * Writes a run's error lines into a new, timestamped file in the data folder's temp subfolder, and
 * never replaces an existing file.
 */
#include "batch/CompteRendu.h"

#include "systeme/Environnement.h"

#include <QDir>
#include <QFile>

namespace compte_rendu {

QString dossier()
{
    const QString donnees = DossierDonnees();
    // With no data folder the result is empty rather than "/temp".
    return donnees.isEmpty() ? QString() : donnees + QStringLiteral("/temp");
}

QString nomBase(const QDateTime& moment)
{
    return QStringLiteral("Log_Brevan_") + moment.toString(QStringLiteral("yyMMdd-HHmmss")) + QStringLiteral(".log");
}

QString ecrire(const QString& dossier, const QDateTime& moment, const QStringList& lignes)
{
    const QString base = QDir(dossier).filePath(nomBase(moment));
    if (!QDir().mkpath(dossier))
        throw ErreurCompteRendu(base, QStringLiteral("le dossier %1 ne peut pas être créé")
                                                .arg(QDir::toNativeSeparators(dossier)));
    QByteArray contenu;
    for (const QString& l : lignes)
        contenu += l.toUtf8() + "\r\n";

    // NewOnly: a name taken meanwhile by another run is never overwritten.
    for (int rang = 1;; ++rang) {
        QString chemin = base;
        // Rank 2 and up insert "-n" before the four-character ".log": Log_Brevan_X.log becomes
        // Log_Brevan_X-2.log.
        if (rang > 1)
            chemin.insert(chemin.size() - 4, QStringLiteral("-%1").arg(rang));
        QFile f(chemin);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // An existing name moves on to the next rank, up to rank 10000; any other open failure
            // raises at once.
            if (f.exists() && rang < 10000)
                continue;
            throw ErreurCompteRendu(chemin, f.errorString());
        }
        // A partial write or a failed flush removes the file, so no truncated log stays behind.
        // The error text is read before closing.
        if (f.write(contenu) != contenu.size() || !f.flush()) {
            const QString raison = f.errorString();
            f.close();
            f.remove();
            throw ErreurCompteRendu(chemin, raison);
        }
        f.close();
        return chemin;
    }
}

} // namespace compte_rendu
