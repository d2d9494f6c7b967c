#pragma once
// The runs of a journal folder, as a history lists them: each journal read from its header and
// its blocks' comment lines, its rows left unparsed (only the first row of a block is read, when
// the database must say how the block stands), so that hundreds of journals list at once. The
// state of each run (done, stopped, undone...) is the database's word, told as the undo tells it.
#include "journal/LectureJournal.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

namespace fb {
class Database;
class Transaction;
}
class RetourLignes;
class StructuresTables;

// One journal, as far as its header and its blocks' lines tell it.
struct SommaireJournal
{
    QString chemin;                            // absolute
    fichier_journal::EnteteJournal entete;  // an invalid moment: the header could not be read
    int version = 0;                           // the journal's format, from its first line
    QStringList cases;                         // the boxes ticked, when the header names them
    QList<BlocJournal> blocs;                  // their kinds of rows are not read
    QList<QByteArray> premieres;               // each block's first row, as written
    QList<QStringList> comptes;                // each block's change counts, as "--batch" prints them
    bool finTraitement = false;                // the line written when the run ended
    QString illisible;                         // why it cannot be read; empty when it can
    QByteArray octetsEntete;                   // the header as written, to read a block's first row

    // Rows of the blocks whose commit did not fail.
    qint64 lignes() const;
};

namespace historique {

// The journals of `dossier` (Journal_*.sql), newest first; two runs of the same second by their
// names' rank ("-2" after the first, "-3" after it).
QStringList journaux(const QString& dossier);

// The moment and rank a journal's name gives ("Journal_Brevan_yymmdd-hhmmss-N.sql"); an invalid
// moment for another name.
QDateTime momentDuNom(const QString& nom, int* rang = nullptr);

SommaireJournal lire(const QString& chemin);

// Whether the comment line `texte` is the run's own end line (written when the run ends,
// whatever its outcome).
bool estFinTraitement(const QString& texte);

// A block's first row, parsed; nothing when the block has none. Raises ErreurLectureJournal.
std::optional<InstructionJournal> premiereLigne(const SommaireJournal& s, int bloc);

} // namespace historique

enum class EtatTraitement { Termine, Interrompu, Defait, NonEnregistre, AutreBase, Illisible };

// "terminé", "interrompu", "défait", "non enregistré", "autre base", "illisible".
QString TexteEtat(EtatTraitement etat);

// The database's word on runs: one read-only transaction for them all, one row read per run.
class EtatsTraitements
{
public:
    // Raises DbError.
    explicit EtatsTraitements(fb::Database& base);
    ~EtatsTraitements();
    EtatsTraitements(const EtatsTraitements&) = delete;
    EtatsTraitements& operator=(const EtatsTraitements&) = delete;

    // `raison` receives why a journal is `Illisible`. Raises DbError when the database cannot
    // be read.
    EtatTraitement etat(const SommaireJournal& s, QString* raison = nullptr);

private:
    // Whether the block, whose commit the journal leaves unsaid, committed.
    bool engagee(const SommaireJournal& s, int bloc);
    // Whether the rows of the block, committed, have been put back since.
    bool defaite(const SommaireJournal& s, int bloc);
    // Whether the updated row's columns hold again the values the journal keeps from before.
    bool valeursDAvant(const InstructionJournal& i);

    fb::Database& m_base;
    QString m_creation;
    std::unique_ptr<fb::Transaction> m_tr;
    std::unique_ptr<StructuresTables> m_structures;
    std::unique_ptr<RetourLignes> m_retour;
};
