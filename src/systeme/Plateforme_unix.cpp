/*
 * Unix side of the platform layer, one free function per service: the account's roaming and local
 * folders, a temporary base folder, the host and account names, loading the client library and its
 * symbols through dlopen/dlsym, the trash, the program's arguments, the check for a display, the
 * client library's lock folder and the version text. Several functions return constants or do
 * nothing here, so callers can run the same steps on every platform. None of them keeps state
 * between calls; only PreparerDossierVerrous changes the process's environment.
 */
#include "systeme/Plateforme.h"

#include "systeme/Environnement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

QString DossierApplicationItinerant()
{
    // Qt resolves this from XDG_CONFIG_HOME, else ~/.config, and gives an empty string when no
    // location is known.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString DossierApplicationLocal()
{
    // A relative XDG_DATA_HOME is ignored, as is an empty one, and HOME/.local/share is used
    // instead.
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty() && QDir::isAbsolutePath(home))
        return QDir::cleanPath(home + QStringLiteral("/.local/share"));
    // Neither variable usable: the caller gets an empty string and must handle it.
    return QString();
}

QString DossierTempDeBase()
{
    const auto variable = [](const char* nom) {
        // Backslashes become slashes before the final separator is added; a result shorter than
        // four characters counts as absent, so the next name is tried.
        const QString d = AvecSeparateurFinal(qEnvironmentVariable(nom).replace(QLatin1Char('\\'), QLatin1Char('/')));
        return d.size() >= 4 ? d : QString();
    };
    // TEMP and TMP are taken as they are, with no per-account subfolder.
    for (const char* nom : {"TEMP", "TMP"})
        if (const QString d = variable(nom); !d.isEmpty())
            return d;
    // TMPDIR and the system's folder are every account's: each has its own folder in them.
    QString partage = variable("TMPDIR");
    if (partage.isEmpty())
        partage = AvecSeparateurFinal(QDir::tempPath());
    // The account's numeric uid ends the folder name, so uid 1000 with tempPath "/tmp" gives
    // "/tmp/", then a name ending in "-1000/". The folder is only named here, not created.
    return partage + QStringLiteral("ZeltoSystem-%1/").arg(::getuid());
}

bool DossierInscriptible(const QString& dossier)
{
    // Write and search permission are both needed to create entries in a folder; access() checks
    // them for the real user id.
    return ::access(QFile::encodeName(dossier).constData(), W_OK | X_OK) == 0;
}

QString NomMachineReseau()
{
    return QSysInfo::machineHostName();
}

QString NomUtilisateur()
{
    // The account itself, whatever the environment says: a job started by cron or systemd may
    // have no USER.
    if (const passwd* compte = ::getpwuid(::geteuid()); compte && compte->pw_name)
        return QString::fromLocal8Bit(compte->pw_name);
    // Only reached when the account has no passwd entry; then USER may be empty too.
    return qEnvironmentVariable("USER");
}

QString NomBibliothequeClient()
{
    return QStringLiteral("libfbclient.so.2");
}

QString NomBibliothequeClientSysteme()
{
    // Unix has no separate system-wide name, so both lookups give the same library.
    return NomBibliothequeClient();
}

void* ChargerBibliotheque(const QString& chemin, QString& erreur)
{
    // RTLD_NOW resolves every symbol at load time, so a missing one fails here rather than at its
    // first call. RTLD_GLOBAL lets libraries loaded later use its symbols. erreur is left
    // untouched on success.
    void* handle = ::dlopen(QFile::encodeName(chemin).constData(), RTLD_NOW | RTLD_GLOBAL);
    if (!handle)
        erreur = QString::fromLocal8Bit(::dlerror());
    return handle;
}

void* SymboleBibliotheque(void* bibliotheque, const char* nom, QString& erreur)
{
    ::dlerror();
    void* f = ::dlsym(bibliotheque, nom);
    if (!f) {
        const char* e = ::dlerror();
        erreur = e ? QString::fromLocal8Bit(e) : QString();
    }
    return f;
}

bool EnvoyerCorbeilleSysteme(const QString& chemin)
{
    QFile fichier(chemin);
    return fichier.moveToTrash();
}

QStringList ArgumentsProgramme(int argc, char* argv[])
{
    QStringList args;
    // argv[0] is skipped; arguments are decoded with the local 8-bit encoding.
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

void PreparerConsole() {}

bool AffichageAbsent()
{
    // Any one of the three variables set counts as a display, since a chosen QT_QPA_PLATFORM may
    // not need one.
    return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void PreparerDossierVerrous()
{
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK")) {
        // The engine does not create a chosen folder itself.
        QDir().mkpath(QFile::decodeName(qgetenv("FIREBIRD_LOCK")));
        return;
    }
    const QByteArray defaut = "/tmp/firebird";
    const bool existe = QFileInfo::exists(QString::fromLatin1(defaut));
    // The default folder is fine when it exists and is writable and searchable, or when it is
    // absent but /tmp lets it be created.
    const bool utilisable = existe ? ::access(defaut.constData(), W_OK | X_OK) == 0 : ::access("/tmp", W_OK | X_OK) == 0;
    if (utilisable)
        return;
    // Otherwise a per-uid folder under the temp path, exported so that later readers of the
    // environment in this process use it.
    const QString prive = QDir::tempPath() + QStringLiteral("/firebird-%1").arg(::getuid());
    QDir().mkpath(prive);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(prive));
}

bool ServeurLocalLitNomsLocaux()
{
    return true;
}

void LibererConsolePropre() {}

void SortieStandardBinaire() {}

QString TexteRessourceVersion(const QLocale& locale)
{
    // Compiled in: one description block, French, whose description is empty. The block is
    // looked up under the workstation's language, then under US English: only a French
    // workstation finds it.
    const QString numero = QStringLiteral(MSP_VERSION);
    // Only a French locale gets the empty description in front of the number.
    if (locale.language() != QLocale::French)
        return numero;
    return QString() + QLatin1Char(' ') + numero;
}

QByteArray PlateformeSansFenetre()
{
    return QByteArrayLiteral("offscreen");
}
