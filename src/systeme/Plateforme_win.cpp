#include "systeme/Plateforme.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cwchar>

#include <fcntl.h>
#include <io.h>

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

namespace {

// A thread of the MinGW toolchain frees its thread_local variables before it runs their
// destructors: an object with a destructor kept there is destroyed in freed memory when its
// thread ends. The fault that may follow is swallowed at the thread's end, with a lock of the
// threads library still held, and the program then hangs as it closes. Qt keeps the JIT stack
// of its regular expressions in such an object, in every thread that matched one (the window's
// run and undo threads among them): their JIT is turned off before the first is compiled.
// The matching itself stays the same (PCRE2's interpreter).
const bool g_expressionsSansJit = [] {
    if (!qEnvironmentVariableIsSet("QT_ENABLE_REGEXP_JIT"))
        qputenv("QT_ENABLE_REGEXP_JIT", "0");
    return true;
}();

QString dossierSpecial(int csidl)
{
    wchar_t tampon[MAX_PATH] = {};
    if (::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, tampon) != S_OK)
        return QString();
    return QDir::fromNativeSeparators(QString::fromWCharArray(tampon));
}

// The system's text of an error code, as FormatMessage gives it, without its final line end;
// its inserts (%1) are left for the caller, who knows what they name.
QString texteSysteme(DWORD code)
{
    wchar_t* texte = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                         | FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&texte), 0, nullptr);
    QString r = n ? QString::fromWCharArray(texte, int(n)).trimmed() : QString();
    if (texte)
        ::LocalFree(texte);
    return r;
}

QString variableAvecSeparateur(const char* nom)
{
    QString d = QDir::fromNativeSeparators(qEnvironmentVariable(nom));
    return d.endsWith(QLatin1Char('/')) ? d : d + QLatin1Char('/');
}

} // namespace

QString DossierApplicationItinerant()
{
    return dossierSpecial(CSIDL_APPDATA);
}

QString DossierApplicationLocal()
{
    // LOCALAPPDATA first, as Linux reads XDG_DATA_HOME first: Windows sets it to the same folder
    // in every session, and a service or a test can point one program at a folder of its own.
    const QString variable = qEnvironmentVariable("LOCALAPPDATA");
    if (!variable.isEmpty() && QDir::isAbsolutePath(variable))
        return QDir::cleanPath(QDir::fromNativeSeparators(variable));
    return dossierSpecial(CSIDL_LOCAL_APPDATA);
}

QString DossierTempDeBase()
{
    const QString temp = variableAvecSeparateur("TEMP");
    return temp.size() >= 4 ? temp : variableAvecSeparateur("TMP");
}

bool DossierInscriptible(const QString&)
{
    return true;
}

QString NomMachineReseau()
{
    wchar_t tampon[16] = {};
    DWORD taille = 16;   // 15 characters and the final NUL
    if (!::GetComputerNameW(tampon, &taille))
        return QString();
    return NomDansPlaceReseau(QString::fromWCharArray(tampon, int(taille)));
}

QString NomUtilisateur()
{
    return qEnvironmentVariable("USERNAME");
}

QString NomBibliothequeClient()
{
    return QStringLiteral("fbclient.dll");
}

QString NomBibliothequeClientSysteme()
{
    return QStringLiteral("gds32.dll");
}

void* ChargerBibliotheque(const QString& chemin, QString& erreur)
{
    const HMODULE module = ::LoadLibraryW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(chemin).utf16()));
    if (!module) {
        const DWORD code = ::GetLastError();
        erreur = TexteErreurChargement(texteSysteme(code), QDir::toNativeSeparators(chemin), code);
    }
    return reinterpret_cast<void*>(module);
}

void* SymboleBibliotheque(void* bibliotheque, const char* nom, QString& erreur)
{
    auto f = reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(bibliotheque), nom));
    if (!f) {
        const DWORD code = ::GetLastError();
        erreur = QStringLiteral("%1 : %2 (Code : %3)").arg(QString::fromLatin1(nom), texteSysteme(code), QString::number(code));
    }
    return f;
}

bool EnvoyerCorbeilleSysteme(const QString& chemin)
{
    // The list ends with two NUL characters.
    std::wstring liste = QDir::toNativeSeparators(QFileInfo(chemin).absoluteFilePath()).toStdWString();
    liste.push_back(L'\0');
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = liste.c_str();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT;
    return ::SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted;
}

QStringList ArgumentsProgramme(int, char*[])
{
    QStringList args;
    int n = 0;
    if (wchar_t** liste = ::CommandLineToArgvW(::GetCommandLineW(), &n)) {
        for (int i = 1; i < n; ++i)
            args << QString::fromWCharArray(liste[i]);
        ::LocalFree(liste);
    }
    return args;
}

void PreparerConsole()
{
    ::SetConsoleOutputCP(CP_UTF8);
}

bool AffichageAbsent()
{
    return false;
}

void PreparerDossierVerrous() {}

bool ServeurLocalLitNomsLocaux()
{
    return false;
}

void SortieStandardBinaire()
{
    std::fflush(stdout);
    ::_setmode(::_fileno(stdout), _O_BINARY);
}

void LibererConsolePropre()
{
    // A console shared with no other process is the one Windows opened for our start.
    DWORD processus[2] = {};
    if (::GetConsoleProcessList(processus, 2) == 1)
        ::FreeConsole();
}

QString TexteRessourceVersion(const QLocale& locale)
{
    wchar_t nom[MAX_PATH] = {};
    if (!::GetModuleFileNameW(nullptr, nom, MAX_PATH))
        return QString();
    DWORD poignee = 0;
    const DWORD taille = ::GetFileVersionInfoSizeW(nom, &poignee);
    if (!taille)
        return QString();
    QByteArray bloc(int(taille), '\0');
    if (!::GetFileVersionInfoW(nom, 0, taille, bloc.data()))
        return QString();
    QString numero;
    VS_FIXEDFILEINFO* fixe = nullptr;
    UINT longueur = 0;
    if (::VerQueryValueW(bloc.data(), L"\\", reinterpret_cast<void**>(&fixe), &longueur) && fixe && longueur) {
        numero = QStringLiteral("%1.%2.%3.%4")
                     .arg(HIWORD(fixe->dwFileVersionMS))
                     .arg(LOWORD(fixe->dwFileVersionMS))
                     .arg(HIWORD(fixe->dwFileVersionLS))
                     .arg(LOWORD(fixe->dwFileVersionLS));
    }
    // The language of the locale (the thread's, for QLocale::system()) and the ANSI code page,
    // then US English on code page 1252. The language is the whole identifier: French of Canada
    // (0C0C) does not find the French block (040C).
    const LCID lcid = ::LocaleNameToLCID(reinterpret_cast<LPCWSTR>(locale.bcp47Name().utf16()), 0);
    const QString cle = QStringLiteral("%1%2")
                            .arg(ulong(LANGIDFROMLCID(lcid)), 4, 16, QLatin1Char('0'))
                            .arg(ulong(::GetACP()), 4, 16, QLatin1Char('0'))
                            .toUpper();
    for (const QString& k : {cle, QStringLiteral("040904E4")}) {
        const QString chemin = QStringLiteral("\\StringFileInfo\\%1\\FileDescription").arg(k);
        wchar_t* description = nullptr;
        UINT n = 0;
        if (::VerQueryValueW(bloc.data(), reinterpret_cast<LPCWSTR>(chemin.utf16()),
                             reinterpret_cast<void**>(&description), &n) && description)
            return QString::fromWCharArray(description, int(qMin<size_t>(::wcsnlen(description, n), 255)))
                   + QLatin1Char(' ') + numero;
    }
    return numero;
}

QByteArray PlateformeSansFenetre()
{
    return QByteArrayLiteral("windows");
}
