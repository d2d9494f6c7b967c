#pragma once
// Files through the system's own descriptors, where Qt's files do not say enough: a journal
// created only where nothing stands and readable by its user alone, flushed to the disk before a
// commit, and the identity of a file read, to see that it did not change under the reader. On
// Windows the descriptors are the C library's over the system's handles (binary, not inherited).
#include <QString>
#include <QtGlobal>

// What tells one state of one file from another: the same file (volume and number), the same
// size and time of its last change.
struct EtatFichier
{
    quint64 volume = 0;
    quint64 numero = 0;
    qint64 taille = 0;
    qint64 modification = 0;   // nanoseconds, the system's own origin
    bool operator==(const EtatFichier&) const = default;
};

// A new file, never over anything that exists (a link or a device included), readable and
// writable by its user alone. -1 with `erreur` set (EEXIST when the name is taken).
int CreerFichierPrive(const QString& chemin, int& erreur);
// Read only. -1 with `erreur` set (EACCES when the rights forbid it).
int OuvrirEnLecture(const QString& chemin, int& erreur);
void FermerDescripteur(int fd);
// Writes all of it, or -1 with `erreur` set.
bool EcrireDescripteur(int fd, const char* octets, qint64 taille, int& erreur);
// The data on the disk, not in the system's cache.
bool SynchroniserDescripteur(int fd, int& erreur);
// The folder's entries on the disk too (a name just created), or false with `erreur` set; where
// the system has no such thing, nothing to do.
bool SynchroniserDossier(const QString& dossier, int& erreur);
bool EtatDescripteur(int fd, EtatFichier& etat);
bool EtatChemin(const QString& chemin, EtatFichier& etat);
#ifdef Q_OS_WIN
// A device by its reserved name ("NUL", "CON": the console's output), for writing.
int OuvrirPeripherique(const QString& nom, int& erreur);
#endif
// The system's text for an error code of the functions above.
QString TexteErreurSysteme(int erreur);
