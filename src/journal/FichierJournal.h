#pragma once
// The undo journal of one real run: a script that a person can read, written as the run goes.
// A comment header (database, centre, moment, operations), then per commit of an operation a
// block: its transaction number and change counts, what puts back each row it changed, an end
// line; the block is on disk (fsync) before the commit, and "-- Validée" follows the commit.
// A block without its end line, or whose commit failed, is no part of what the run did.
#include "journal/CaptureLignes.h"
#include "systeme/ErreurEcriture.h"
#include "db/ComptesModifications.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The journal cannot be created or written: the operation is rolled back, the run ends.
using ErreurFichierJournal = ErreurEcriture;

namespace fichier_journal {

// The version says what each row's line holds: from 2 on, the control that the undo checks
// (the image after, the record version before); from 3 on, the digest of the image before and
// the run's end line. A journal of version 1 has none and is refused; one of version 2 is
// undone under the checks it carries.
inline constexpr int kVersion = 3;
inline constexpr int kVersionSansImageAvant = 2;
inline constexpr char kEnteteSansVersion[] = "-- Module spécial : journal d'annulation, version ";
// After each statement, on its line, kept short since every row has one: "-- après HEX, avant
// N, image avant HEX" (an updated row: the digest of its image after, its record version
// before, the digest of its image before), "-- après HEX" (an inserted one), "-- avant N, image
// avant HEX" (a deleted one).
inline constexpr char kImageApres[] = "après ";
inline constexpr char kVersionAvant[] = "avant ";
inline constexpr char kImageAvant[] = "image avant ";
// The run's last line, written when it ends, whatever its outcome:
// "-- Fin du traitement : K opération(s) validée(s) sur N, R ligne(s)". Without it the run was
// killed, or the file cut.
inline constexpr char kFinTraitement[] = "-- Fin du traitement : ";
// Appended once an undo of the journal has committed: "-- Défait le dd/MM/yyyy hh:mm:ss".
inline constexpr char kDefait[] = "-- Défait le ";
inline constexpr char kDebutOperation[] = "-- Opération ";
inline constexpr char kFinOperation[] = "-- Fin de l'opération ";
inline constexpr char kValidee[] = "-- Validée";
inline constexpr char kNonValidee[] = "-- Non validée";
// The header's details, after "-- ": the workstation and the user who ran it, the ticked
// boxes by their job-file names, one option's value a line as "KEY=VALUE".
inline constexpr char kPoste[] = "Poste : ";
inline constexpr char kUtilisateur[] = "Utilisateur : ";
inline constexpr char kCasesCochees[] = "Cases cochées : ";
inline constexpr char kOption[] = "Option : ";

// $XDG_DATA_HOME (else ~/.local/share) and module-special/journaux.
QString dossier();
// "Journal_Brevan_yymmdd-hhmmss.sql"
QString nomBase(const QDateTime& moment);

struct EnteteJournal
{
    int version = kVersion;
    QString base;          // the connection string
    QString creationBase;  // MON$CREATION_DATE, exactly: the database's identity
    qint32 centre = 0;
    bool multiCentre = false;
    QDateTime moment;
    QStringList operations;
    // Further lines of the header ("Cases cochées : ...", the options), which the undo does not read.
    QStringList details;
};

// The database's creation moment, as the header keeps it; raises DbError.
QString creationBase(fb::Database& base);

// "-- Défait le ..." appended to the journal once its undo has committed: a journal whose run
// changed nothing is refused the second time too. Best effort: false when it cannot be written.
bool marquerDefait(const QString& chemin, const QDateTime& moment);

} // namespace fichier_journal

class FichierJournal : public RecepteurLignes
{
public:
    FichierJournal() = default;
    ~FichierJournal() override;
    FichierJournal(const FichierJournal&) = delete;
    FichierJournal& operator=(const FichierJournal&) = delete;

    // Creates the file (mode 0600, never over an existing one: -2, -3... as the run log) and
    // writes its header to disk. Raises ErreurFichierJournal.
    void creer(const QString& dossier, const fichier_journal::EnteteJournal& entete);
    bool ouvert() const { return m_fd >= 0; }
    const QString& chemin() const { return m_chemin; }
    qint64 lignes() const { return m_lignesValidees; }   // rows of the committed blocks

    // One block. terminerOperation() puts it on disk; raises ErreurFichierJournal.
    void debuterOperation(const QString& modele, qint64 transaction, const QList<CompteTable>& comptes);
    void ligne(const LigneChangee& l) override;
    // `duree`: what the journal cost the operation, in ms (kept in the end line for measures).
    void terminerOperation(qint64 duree = -1);
    // After the commit (or its failure): best effort, a missing mark is settled by the undo.
    void marquer(bool validee);
    // The run's end line, whatever its outcome: `terminees` of the `nombre` ticked operations
    // committed. Best effort: a journal without it is undone block by block.
    void terminerTraitement(qint32 terminees, qint32 nombre);

    void fermer();

private:
    void ecrire(const QString& texte);
    void vider(bool surDisque);

    int m_fd = -1;
    QString m_chemin;
    QByteArray m_tampon;
    QString m_modele;
    qint64 m_transaction = 0;
    qint64 m_lignesBloc = 0;
    qint64 m_lignesValidees = 0;
};

// The statement of the journal that puts one row back.
QString instructionRetour(const LigneChangee& l, qint64 transaction);
// The comment that follows it: what the row must show for the undo to put it back.
QString controleRetour(const LigneChangee& l);
