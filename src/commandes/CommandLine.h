#pragma once
#include <QString>
#include <QStringList>

// Options of the command line, read before anything else is created.
struct OptionsLigneCommande
{
    QString racine;     // --racine DIR
    bool config = false;  // --config
    QString script;     // --script FILE
    QString batch;      // --batch JOB
    QString doublons;   // --doublons FILE
    QString sauvegarde; // --sauvegarde FILE: alone, or before the run of --batch
    QString sauvegardeServeur;   // --sauvegarde-serveur FILE: the same, a path on the server's machine
    QString annuler;    // --annuler JOURNAL
    bool historique = false;   // --historique
    QString rapport;    // --rapport JOURNAL FICHIER: the journal...
    QString fichierRapport;   // ...and the PDF file
    bool oui = false;   // --yes
    bool simuler = false;   // --simuler (with --batch or --annuler)
    QString apercu;     // --apercu FILE: the row changes of --batch JOB --simuler
    bool aide = false;  // --help
    bool version = false;  // --version
    QString erreur;     // not empty when the arguments cannot be understood

    // Every mode but the window runs without a display.
    bool sansFenetre() const
    {
        return config || !script.isEmpty() || !batch.isEmpty() || !doublons.isEmpty() || !sauvegarde.isEmpty()
            || !sauvegardeServeur.isEmpty() || !annuler.isEmpty() || historique || !rapport.isEmpty();
    }
};

// args excludes the program name.
OptionsLigneCommande AnalyserLigneCommande(const QStringList& args);
QString UsageLigneCommande();
// "module-special 1.1.1.45".
QString VersionLigneCommande();

// Runs a mode without a window (a QCoreApplication exists); returns the exit code.
int ExecuterSansFenetre(const OptionsLigneCommande& options);
// Standard output that cannot be written (a full disk, a closed pipe) fails the command,
// whatever else it did: its summary and counts are lost, and a script must not read success.
// Returns `code`, or the exit code of an output that cannot be written.
int VerifierSortieStandard(int code);
