#pragma once
// What Linux and Windows give in their own ways: the users' folders, the machine's name, the
// recycle bin, libraries loaded at run time, the console, the program's version resource.
// Plateforme_unix.cpp and Plateforme_win.cpp; everything above this folder is the same on both.
#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

// The roaming application-data folder (Windows: CSIDL_APPDATA; Linux: ~/.config), "/"
// separators, no final "/"; empty when the system cannot give it.
QString DossierApplicationItinerant();
// The local application-data folder (Windows: CSIDL_LOCAL_APPDATA; Linux: $XDG_DATA_HOME, else
// ~/.local/share), "/" separators, no final "/"; empty when it cannot be had.
QString DossierApplicationLocal();
// The temporary folder when the configuration gives none: the first of the system's variables
// (TEMP, TMP; Linux adds TMPDIR and the system's folder) that gives 4 characters or more, with
// a final "/"; "/" when none does (the root of the current drive, on Windows). TMPDIR and the
// system's folder are shared by every account on Linux: there the result is the user's own
// "ZeltoSystem-<uid>/" inside them, so that no user's folder stands in another's way.
QString DossierTempDeBase();
// True when this account may create files in the folder. Linux asks the system; on Windows a
// folder's read-only attribute says nothing of that, and the answer is always true.
bool DossierInscriptible(const QString& dossier);

// The machine's network name: on Windows asked for with room for 15 characters, as the club
// product does (empty when it does not fit or cannot be had); on Linux the host name, whole.
QString NomMachineReseau();
// The 15-character rule: the name, or empty when it needs more room.
QString NomDansPlaceReseau(const QString& nom);
// The name of the user the program runs as (empty when the system does not tell it).
QString NomUtilisateur();

// The client library's file name beside the executable ("fbclient.dll", "libfbclient.so.2"),
// and the name left to the system's search when none stands there ("gds32.dll", the same).
QString NomBibliothequeClient();
QString NomBibliothequeClientSysteme();
// A library loaded for good (never unloaded) and its entry points; null with `erreur` set to
// the system's text. On Windows the text ends with " (Code : N)", N the system's code
// (126 for a module that cannot be found), as the club product's messages say it.
void* ChargerBibliotheque(const QString& chemin, QString& erreur);
// The system's text of a failed load as the message shows it: its inserts (%1, %1!s!: the
// system's messages name the module that way, as "%1 is not a valid Win32 application.") filled
// with the file's name, then " (Code : N)".
QString TexteErreurChargement(const QString& texteSysteme, const QString& fichier, unsigned long code);
void* SymboleBibliotheque(void* bibliotheque, const char* nom, QString& erreur);

// Before the client library's first use: the embedded engine keeps its lock files in
// /tmp/firebird, a folder of the firebird group, and a user outside that group gets a private
// one instead (FIREBIRD_LOCK); a folder chosen in FIREBIRD_LOCK is created. Nothing on Windows,
// where the program reaches every database through a server.
void PreparerDossierVerrous();
// Whether a Firebird server on this machine reads file names in the local encoding (Linux's);
// false on Windows, where it reads them in the ANSI code page like every other text.
bool ServeurLocalLitNomsLocaux();

// One file to the recycle bin, without any dialog; true when the system took it.
bool EnvoyerCorbeilleSysteme(const QString& chemin);

// The program's arguments, the program's name left out: on Windows from the wide command line,
// so that no name is lost to the ANSI code page.
QStringList ArgumentsProgramme(int argc, char* argv[]);
// What the program writes for a person is UTF-8 (Linux's own); on Windows the console is told
// so (its output code page), whatever the workstation's code page.
void PreparerConsole();

// The window was asked for and no display can show it (Linux: neither DISPLAY nor
// WAYLAND_DISPLAY, nor a platform chosen in QT_QPA_PLATFORM): Qt would abort. Never on Windows.
bool AffichageAbsent();
// The QtGui platform of work done without a window (the report's PDF): on Linux "offscreen",
// as a display may be missing; on Windows its own, whose fonts are the system's (the offscreen
// one would look for them in Qt's folder, and the PDF would lose its text).
QByteArray PlateformeSansFenetre();
// The window was asked for, from a console that the program got for itself alone (double-click
// on Windows): that console goes. Nothing elsewhere.
void LibererConsolePropre();

// Standard output written byte for byte from here on: Windows' C library otherwise turns each
// LF into CR LF, so text that already ends its lines with CR LF (a CSV) would get CR CR LF.
void SortieStandardBinaire();

// The version text of the program's version resource: the description of the workstation's
// language block (else of US English) + " " + the file version, or the file version alone.
QString TexteRessourceVersion(const QLocale& locale);
