/*
 * Gives the header's descriptor calls their Windows form. Files are opened as system handles, then
 * wrapped by _open_osfhandle into C library descriptors, so callers hold the same ints as on Unix.
 * System codes pass through depuisWindows into errno values, so TexteErreurSysteme reads them
 * through strerror like the C library's own. The private file gets an access list naming the
 * current user's SID alone, and identity comes from GetFileInformationByHandle through versEtat.
 */
#include "systeme/FichiersBas.h"

#include <QDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <sddl.h>

namespace {

// Only the codes that callers tell apart get their own errno value; every other failure becomes
// EIO.
int depuisWindows(DWORD code)
{
    switch (code) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

std::wstring natif(const QString& chemin)
{
    return QDir::toNativeSeparators(chemin).toStdWString();
}

// The user running the program, as a SID text: the one the journal's access list names.
QString sidUtilisateur()
{
    HANDLE jeton = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &jeton))
        return {};
    DWORD taille = 0;
    ::GetTokenInformation(jeton, TokenUser, nullptr, 0, &taille);
    // The first call, with no buffer, only reports the size needed; the second fills a buffer of
    // that size.
    QByteArray tampon(int(taille), '\0');
    QString sid;
    if (taille && ::GetTokenInformation(jeton, TokenUser, tampon.data(), taille, &taille)) {
        LPWSTR texte = nullptr;
        if (::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(tampon.data())->User.Sid, &texte)) {
            sid = QString::fromWCharArray(texte);
            ::LocalFree(texte);
        }
    }
    ::CloseHandle(jeton);
    return sid;
}

EtatFichier versEtat(const BY_HANDLE_FILE_INFORMATION& i)
{
    EtatFichier e;
    e.volume = i.dwVolumeSerialNumber;
    e.numero = (quint64(i.nFileIndexHigh) << 32) | i.nFileIndexLow;
    e.taille = qint64((quint64(i.nFileSizeHigh) << 32) | i.nFileSizeLow);
    // FILETIME counts 100 ns steps, so multiplying by 100 gives nanoseconds as on Unix, though
    // from the system's own origin.
    e.modification = qint64((quint64(i.ftLastWriteTime.dwHighDateTime) << 32) | i.ftLastWriteTime.dwLowDateTime) * 100;
    return e;
}

} // namespace

int CreerFichierPrive(const QString& chemin, int& erreur)
{
    // Protected (nothing inherited from the folder), full control for the user alone.
    const QString sddl = QStringLiteral("D:P(A;;FA;;;%1)").arg(sidUtilisateur());
    PSECURITY_DESCRIPTOR descripteur = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(reinterpret_cast<LPCWSTR>(sddl.utf16()),
                                                                SDDL_REVISION_1, &descripteur, nullptr)) {
        erreur = EACCES;
        return -1;
    }
    // FALSE: the handle is not inherited by child processes, the counterpart of O_CLOEXEC.
    SECURITY_ATTRIBUTES attributs{sizeof attributs, descripteur, FALSE};
    const HANDLE h = ::CreateFileW(natif(chemin).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &attributs, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    // Read before LocalFree, which could change the thread's last error.
    const DWORD code = ::GetLastError();
    ::LocalFree(descripteur);
    if (h == INVALID_HANDLE_VALUE) {
        erreur = depuisWindows(code);
        return -1;
    }
    // Once this succeeds, the descriptor owns the handle and closing the fd closes it. Only on
    // failure is the handle closed here.
    const int fd = ::_open_osfhandle(intptr_t(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(h);
        erreur = EIO;
        return -1;
    }
    erreur = 0;
    return fd;
}

int OuvrirEnLecture(const QString& chemin, int& erreur)
{
    const int fd = ::_wopen(natif(chemin).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    erreur = fd < 0 ? errno : 0;
    return fd;
}

int OuvrirPeripherique(const QString& nom, int& erreur)
{
    // CON maps to CONOUT$, the console's output; any other name goes through the device namespace,
    // so NUL becomes \\.\NUL.
    const QString systeme = nom == QLatin1String("CON") ? QStringLiteral("CONOUT$") : QStringLiteral("\\\\.\\") + nom;
    const HANDLE h = ::CreateFileW(reinterpret_cast<LPCWSTR>(systeme.utf16()), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        erreur = depuisWindows(::GetLastError());
        return -1;
    }
    const int fd = ::_open_osfhandle(intptr_t(h), _O_WRONLY | _O_BINARY);
    if (fd < 0)
        ::CloseHandle(h);
    erreur = fd < 0 ? EIO : 0;
    return fd;
}

void FermerDescripteur(int fd)
{
    ::_close(fd);
}

bool EcrireDescripteur(int fd, const char* octets, qint64 taille, int& erreur)
{
    qint64 fait = 0;
    while (fait < taille) {
        // Slices are capped at 1 << 30 bytes because _write takes an unsigned count. A 3 GiB
        // buffer needs three full slices, more if a write comes back short.
        const int n = ::_write(fd, octets + fait, unsigned(qMin<qint64>(taille - fait, 1 << 30)));
        if (n < 0) {
            erreur = errno;
            return false;
        }
        fait += n;
    }
    return true;
}

bool SynchroniserDescripteur(int fd, int& erreur)
{
    if (::FlushFileBuffers(HANDLE(::_get_osfhandle(fd))))
        return true;
    erreur = depuisWindows(::GetLastError());
    return false;
}

// Nothing to flush for a folder here: success with erreur 0, so callers need no platform branch.
bool SynchroniserDossier(const QString&, int& erreur)
{
    erreur = 0;
    return true;
}

bool EtatDescripteur(int fd, EtatFichier& etat)
{
    BY_HANDLE_FILE_INFORMATION i{};
    if (!::GetFileInformationByHandle(HANDLE(::_get_osfhandle(fd)), &i))
        return false;
    etat = versEtat(i);
    return true;
}

bool EtatChemin(const QString& chemin, EtatFichier& etat)
{
    // FILE_READ_ATTRIBUTES with every share mode still opens a file that another process holds for
    // writing or deletion, only to read its identity.
    const HANDLE h = ::CreateFileW(natif(chemin).c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION i{};
    const bool ok = ::GetFileInformationByHandle(h, &i);
    ::CloseHandle(h);
    if (ok)
        etat = versEtat(i);
    return ok;
}

QString TexteErreurSysteme(int erreur)
{
    return QString::fromLocal8Bit(std::strerror(erreur));
}
