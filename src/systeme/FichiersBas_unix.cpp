/*
 * Gives the header's descriptor calls their POSIX form. Each open passes O_CLOEXEC, so no
 * descriptor outlives an exec; errors come back as errno through `erreur`; stat results go through
 * versEtat into the shared EtatFichier.
 */
#include "systeme/FichiersBas.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

EtatFichier versEtat(const struct stat& s)
{
    EtatFichier e;
    e.volume = quint64(s.st_dev);
    e.numero = quint64(s.st_ino);
    e.taille = qint64(s.st_size);
    // Seconds and nanoseconds folded into one count: 2 s and 500 ns give 2000000500, so two
    // changes within the same second still differ.
    e.modification = qint64(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
    return e;
}

} // namespace

int CreerFichierPrive(const QString& chemin, int& erreur)
{
    // With O_CREAT, O_EXCL fails with EEXIST on any existing name, a dangling link included, so
    // nothing existing is ever opened; the umask can still narrow 0600.
    const int fd = ::open(QFile::encodeName(chemin).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    erreur = fd < 0 ? errno : 0;
    return fd;
}

int OuvrirEnLecture(const QString& chemin, int& erreur)
{
    const int fd = ::open(QFile::encodeName(chemin).constData(), O_RDONLY | O_CLOEXEC);
    erreur = fd < 0 ? errno : 0;
    return fd;
}

void FermerDescripteur(int fd)
{
    ::close(fd);
}

bool EcrireDescripteur(int fd, const char* octets, qint64 taille, int& erreur)
{
    qint64 fait = 0;
    while (fait < taille) {
        const ssize_t n = ::write(fd, octets + fait, size_t(taille - fait));
        if (n < 0) {
            // A signal that arrives before anything is written is not a failure: the same slice is
            // tried again. A short write only moves `fait` on.
            if (errno == EINTR)
                continue;
            erreur = errno;
            return false;
        }
        fait += n;
    }
    return true;
}

bool SynchroniserDescripteur(int fd, int& erreur)
{
    if (::fsync(fd) == 0)
        return true;
    erreur = errno;
    return false;
}

bool SynchroniserDossier(const QString& dossier, int& erreur)
{
    const int dir = ::open(QFile::encodeName(dossier).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // errno is taken only when open or fsync failed, else 0, so the result is read back from
    // `erreur`.
    erreur = dir < 0 || ::fsync(dir) != 0 ? errno : 0;
    if (dir >= 0)
        ::close(dir);
    return erreur == 0;
}

bool EtatDescripteur(int fd, EtatFichier& etat)
{
    struct stat s {};
    if (::fstat(fd, &s) != 0)
        return false;
    etat = versEtat(s);
    return true;
}

bool EtatChemin(const QString& chemin, EtatFichier& etat)
{
    struct stat s {};
    if (::stat(QFile::encodeName(chemin).constData(), &s) != 0)
        return false;
    etat = versEtat(s);
    return true;
}

QString TexteErreurSysteme(int erreur)
{
    return QString::fromLocal8Bit(std::strerror(erreur));
}
