/*
 * Opens, writes and commits FichierSortie's output. ouvrir first lets ouvrirExistant classify what
 * the name already designates: through stat on Unix, through the reserved device names and a
 * folder check on Windows. A device or FIFO, or the program's own standard output or error, is
 * opened in place as a QFile over a descriptor. A folder is refused, and on Unix so is a block
 * device, a socket or any other non-regular file. Anything else falls through to a QSaveFile that
 * writes aside. Each refusal goes through refuser, so a failed ouvrir leaves no device. valider
 * tells the two kinds apart with a dynamic_cast.
 */
#include "systeme/FichierSortie.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "systeme/FichiersBas.h"

#include <QRegularExpression>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

[[maybe_unused]] QString conseilFichier()
{
    return QStringLiteral("Donnez le nom d'un fichier ordinaire.");
}

QString conseilDroits()
{
    return QStringLiteral("Vérifiez le chemin et vos droits d'écriture.");
}

} // namespace

// "C:\x\nul.txt" gives "nul.txt", cut at its first dot to "nul", which matches and gives "NUL".
// "LPT1:" loses its colon. "COM1 .txt" becomes "COM1" once the trailing spaces go. A name with no
// dot stays whole, because left(-1) returns the entire string.
QString PeripheriqueWindows(const QString& chemin)
{
    static const QRegularExpression peripherique(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    // With no separator, lastIndexOf returns -1 for both, and the name starts at 0.
    QString nom = chemin.mid(qMax(chemin.lastIndexOf(QLatin1Char('/')), chemin.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (nom.endsWith(QLatin1Char(':')))
        nom.chop(1);   // "CON:", "LPT1:"
    nom = nom.left(nom.indexOf(QLatin1Char('.')));
    while (nom.endsWith(QLatin1Char(' ')))
        nom.chop(1);
    return peripherique.match(nom).hasMatch() ? nom.toUpper() : QString();
}

FichierSortie::FichierSortie(const QString& chemin) : m_chemin(chemin) {}

FichierSortie::~FichierSortie()
{
    abandonner();
}

// Returns false so callers can return it directly; inside ouvrirExistant it becomes an optional
// holding false, meaning the name was handled and refused.
bool FichierSortie::refuser(const QString& cause, const QString& conseil)
{
    m_cause = cause;
    m_conseil = conseil;
    m_fichier.reset();
    return false;
}

// Resets every result first, so an earlier ouvrir leaves no cause, advice or in-place flag behind.
bool FichierSortie::ouvrir()
{
    m_fichier.reset();
    m_enPlace = false;
    m_cause.clear();
    m_conseil.clear();
#ifndef Q_OS_WIN
    if (const std::optional<bool> existant = ouvrirExistant())
        return *existant;
    // The copy aside takes a shorter name: a name the folder cannot hold would be refused only
    // by the final rename, once everything was computed.
    const QFileInfo info(m_chemin);
    // pathconf gives -1 when there is no limit or it cannot tell, hence the maximum > 0 test.
    // Lengths are in encoded bytes, so an accented letter may count for more than one. A 300-byte
    // name against a limit of 255 is refused here.
    const long maximum = ::pathconf(QFile::encodeName(info.absolutePath()).constData(), _PC_NAME_MAX);
    const qsizetype longueur = QFile::encodeName(info.fileName()).size();
    if (maximum > 0 && longueur > maximum)
        return refuser(QStringLiteral("son nom fait %1 octets, plus que les %2 que le système de fichiers admet")
                           .arg(longueur)
                           .arg(maximum),
                       QStringLiteral("Donnez un nom plus court."));
#endif
#ifdef Q_OS_WIN
    if (const std::optional<bool> existant = ouvrirExistant())
        return *existant;
#endif
    // QSaveFile writes to a temporary file in the same folder and renames it only on commit.
    m_fichier = std::make_unique<QSaveFile>(m_chemin);
    if (m_fichier->open(QIODevice::WriteOnly))
        return true;
    // causeSysteme reads the failed device's error text, so it must run before the reset.
    causeSysteme(true);
    m_fichier.reset();
    return false;
}

#ifndef Q_OS_WIN
std::optional<bool> FichierSortie::ouvrirExistant()
{
    // stat follows links, so a link to /dev/null is classified as the device. A missing name gives
    // nullopt and is written aside.
    const QByteArray nom = QFile::encodeName(m_chemin);
    struct stat cible {};
    if (::stat(nom.constData(), &cible) != 0)
        return std::nullopt;
    // Our own standard output or error under another name (/dev/stdout, /proc/self/fd/1):
    // written through that descriptor, after what it already holds.
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat s {};
        // The same device and inode numbers mean the same file. It is passed as not owned, so
        // closing the QFile leaves descriptor 1 or 2 open.
        if (::fstat(fd, &s) == 0 && s.st_dev == cible.st_dev && s.st_ino == cible.st_ino)
            return ouvrirEnPlace(fd, false);
    }
    if (S_ISDIR(cible.st_mode))
        return refuser(QStringLiteral("c'est un dossier"), QStringLiteral("Donnez le nom d'un fichier."));
    if (S_ISBLK(cible.st_mode))
        return refuser(QStringLiteral("c'est un périphérique de blocs (un disque ou une partition), que le programme "
                                      "n'écrit jamais"),
                       conseilFichier());
    if (S_ISSOCK(cible.st_mode))
        return refuser(QStringLiteral("c'est une socket"), conseilFichier());
    if (S_ISCHR(cible.st_mode) || S_ISFIFO(cible.st_mode))
        return ouvrirPeripherique(S_ISFIFO(cible.st_mode));
    if (!S_ISREG(cible.st_mode))
        return refuser(QStringLiteral("ce n'est pas un fichier ordinaire"), conseilFichier());
    // A regular file gives nullopt and is written aside, replaced only on commit.
    return std::nullopt;
}

bool FichierSortie::ouvrirPeripherique(bool fifo)
{
    const QString nature = fifo ? QStringLiteral("un tube nommé (FIFO)") : QStringLiteral("un périphérique");
    // Without a reader a FIFO would hold the program at its opening, forever.
    const int fd = ::open(QFile::encodeName(m_chemin).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // errno is saved at once, since the calls that build the message may change it.
        const int erreur = errno;
        if (erreur == ENXIO && fifo)
            return refuser(QStringLiteral("c'est un tube nommé (FIFO) qu'aucun programme ne lit"),
                           QStringLiteral("Lancez d'abord le programme qui le lit, ou donnez le nom d'un "
                                          "fichier ordinaire."));
        return refuser(QStringLiteral("c'est %1, et il refuse l'écriture (%2)")
                           .arg(nature, QString::fromLocal8Bit(std::strerror(erreur))),
                       conseilDroits());
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);   // writes wait for the reader
    return ouvrirEnPlace(fd, true);
}

bool FichierSortie::ouvrirEnPlace(int fd, bool proprietaire)
{
    // proprietaire decides whether the QFile closes the descriptor. On failure the descriptor is
    // closed here only when it was ours.
    auto fichier = std::make_unique<QFile>();
    if (!fichier->open(fd, QIODevice::WriteOnly,
                       proprietaire ? QFileDevice::AutoCloseHandle : QFileDevice::DontCloseHandle)) {
        if (proprietaire)
            ::close(fd);
        return refuser(fichier->errorString(), conseilDroits());
    }
    m_fichier = std::move(fichier);
    m_enPlace = true;
    return true;
}
#else
std::optional<bool> FichierSortie::ouvrirExistant()
{
    if (!PeripheriqueWindows(m_chemin).isEmpty())
        return ouvrirPeripherique(false);
    if (QFileInfo(m_chemin).isDir())
        return refuser(QStringLiteral("c'est un dossier"), QStringLiteral("Donnez le nom d'un fichier."));
    return std::nullopt;
}

bool FichierSortie::ouvrirPeripherique(bool)
{
    int erreur = 0;
    // The device's name is taken again from the path; a negative descriptor is refused with the
    // system's text for the error.
    const int fd = OuvrirPeripherique(PeripheriqueWindows(m_chemin), erreur);
    if (fd < 0)
        return refuser(QStringLiteral("c'est un périphérique, et il refuse l'écriture (%1)").arg(TexteErreurSysteme(erreur)),
                       conseilDroits());
    return ouvrirEnPlace(fd, true);
}

bool FichierSortie::ouvrirEnPlace(int fd, bool proprietaire)
{
    auto fichier = std::make_unique<QFile>();
    if (!fichier->open(fd, QIODevice::WriteOnly,
                       proprietaire ? QFileDevice::AutoCloseHandle : QFileDevice::DontCloseHandle)) {
        if (proprietaire)
            FermerDescripteur(fd);
        return refuser(fichier->errorString(), conseilDroits());
    }
    m_fichier = std::move(fichier);
    m_enPlace = true;
    return true;
}
#endif

// On an opening failure the folder is examined first, for a clearer reason. "/tmp/absent/x.pdf"
// gives "le dossier « /tmp/absent » n'existe pas". After a write or commit failure, only the
// device's own error text is used.
void FichierSortie::causeSysteme(bool ouverture)
{
    m_conseil = conseilDroits();
    const QFileInfo dossier(QFileInfo(m_chemin).absolutePath());
    if (!ouverture)
        m_cause = m_fichier->errorString();
    else if (!dossier.exists())
        m_cause = QStringLiteral("le dossier « %1 » n'existe pas").arg(QDir::toNativeSeparators(dossier.filePath()));
    else if (!dossier.isDir())
        m_cause = QStringLiteral("« %1 » n'est pas un dossier").arg(QDir::toNativeSeparators(dossier.filePath()));
    else if (!dossier.isWritable())
        // The copy aside is made in the folder: a writable file in a read-only folder cannot be replaced.
        m_cause = QStringLiteral("le dossier « %1 » n'est pas accessible en écriture (%2)")
                      .arg(QDir::toNativeSeparators(dossier.filePath()), m_fichier->errorString());
    else
        m_cause = m_fichier->errorString();
}

bool FichierSortie::ecrire(const QByteArray& octets)
{
    if (!m_fichier)
        return false;
    // A partial write counts as a failure.
    if (m_fichier->write(octets) == octets.size())
        return true;
    causeSysteme(false);
    return false;
}

bool FichierSortie::valider()
{
    if (!m_fichier)
        return false;
    bool ok = false;
    // For a QSaveFile, commit renames the copy over the name. In place, only flushing remains, and
    // any error recorded earlier also fails it.
    if (auto* sauve = dynamic_cast<QSaveFile*>(m_fichier.get()))
        ok = sauve->commit();
    else
        ok = m_fichier->flush() && m_fichier->error() == QFileDevice::NoError;
    if (!ok) {
        causeSysteme(false);
        // After a failed commit the aside copy is discarded and the target keeps its previous
        // content; in place, what was written stays.
        abandonner();
        return false;
    }
    // Once committed the device is dropped, so a later ecrire returns false.
    m_fichier.reset();
    return true;
}

void FichierSortie::abandonner()
{
    // With no device this only resets a null pointer, so the destructor may call it after valider
    // or after a failed ouvrir.
    if (auto* sauve = dynamic_cast<QSaveFile*>(m_fichier.get()))
        sauve->cancelWriting();
    m_fichier.reset();
}
