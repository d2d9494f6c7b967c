/*
 * Reads inputs whole in slices of at most 256 KiB and stops as soon as the total passes the limit.
 * Also names non-regular paths, and shapes sizes and quoted text for messages.
 */
#include "systeme/LectureBornee.h"

#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace entree {

Lecture lire(const QString& chemin, qint64 limite)
{
    Lecture l;
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        const QFileInfo info(chemin);
        // The reason is looked up only after open has failed, so a name that vanished in between
        // reads as Absent.
        l.etat = !info.exists() ? Lecture::Absent : info.isDir() ? Lecture::Dossier : Lecture::Illisible;
        l.erreur = f.errorString();
        return l;
    }
    constexpr qint64 kMorceau = 256 * 1024;
    for (;;) {
        // At most one byte past the limit is asked for. With limite 10 and 10 bytes read, place is
        // 1; once that 11th byte comes, place is 0 and the input is TropGrand.
        const qint64 place = limite + 1 - l.octets.size();
        if (place <= 0) {
            l.etat = Lecture::TropGrand;
            l.octets.clear();
            return l;
        }
        const QByteArray morceau = f.read(qMin(kMorceau, place));
        // An empty read without an error is the end of input, so an empty file ends here as Lu
        // with no bytes.
        if (morceau.isEmpty()) {
            if (f.error() != QFileDevice::NoError) {
                l.etat = Lecture::Illisible;
                l.erreur = f.errorString();
                l.octets.clear();
            }
            return l;
        }
        l.octets += morceau;
    }
}

QString nature(const QString& chemin)
{
#ifndef Q_OS_WIN
    struct stat s {};
    if (::stat(QFile::encodeName(chemin).constData(), &s) != 0)
        return QString();
    if (S_ISDIR(s.st_mode))
        return QStringLiteral("un dossier");
    if (S_ISCHR(s.st_mode) || S_ISBLK(s.st_mode))
        return QStringLiteral("un périphérique");
    if (S_ISFIFO(s.st_mode))
        return QStringLiteral("un tube nommé (FIFO)");
    if (S_ISSOCK(s.st_mode))
        return QStringLiteral("une socket");
    return QString();
#else
    return QFileInfo(chemin).isDir() ? QStringLiteral("un dossier") : QString();
#endif
}

QString texteTaille(qint64 octets)
{
    constexpr qint64 kMo = 1024 * 1024;
    // Whole mebibytes only: 2097152 gives "2 Mo", while 2097153 stays in bytes.
    if (octets >= kMo && octets % kMo == 0)
        return QStringLiteral("%1 Mo").arg(octets / kMo);
    return QStringLiteral("%1 octets").arg(octets);
}

QString extrait(const QString& texte, qsizetype longueur)
{
    if (texte.size() <= longueur)
        return texte;
    qsizetype coupe = longueur;
    // With longueur 60 and a surrogate pair at 59 and 60, the cut moves back to 59 and the pair is
    // dropped whole.
    if (coupe > 0 && texte.at(coupe - 1).isHighSurrogate())
        --coupe;   // never half a character
    return texte.left(coupe) + QStringLiteral("… (%1 caractères)").arg(texte.size());
}

} // namespace entree
