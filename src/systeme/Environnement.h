#pragma once
#include <QString>

// Where the program considers its executable to stand. "--racine DIR" replaces the real folder,
// so that tests, the demo and several installations on one machine each get their own root.
void DefinirDossierExecutable(const QString& dossier);
// The executable's folder, absolute, ending with "/".
QString DossierExecutable();

// The folder path with a final "/", added when missing.
QString AvecSeparateurFinal(const QString& chemin);
// A path value read from a file written on Windows: "\" is a separator.
QString VersSeparateurs(const QString& chemin);
// The absolute form of a path against the current folder, with "." and ".." collapsed.
// No trailing "/".
QString CheminComplet(const QString& chemin);

// The local data folder ($XDG_DATA_HOME, else $HOME/.local/share), where the run log and the
// undo journals go. A relative XDG_DATA_HOME is ignored, as the XDG rules say; empty when
// neither an absolute XDG_DATA_HOME nor an absolute HOME is set (a service started without a
// user), so that nothing is ever written at the root of the file system.
QString DossierDonnees();
// Why DossierDonnees() is empty, and what to set: the refusal of a real run.
QString TexteSansDossierDonnees();
