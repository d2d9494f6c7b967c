#pragma once
// Reads an undo journal back: its header, its blocks (one per commit of an operation), and,
// block by block, the statements that put rows back with the control each row must pass. The
// statements are parsed, never sent as written: only the three forms the journal writes are
// accepted (UPDATE ... SET ... WHERE key AND RDB$RECORD_VERSION = n; DELETE FROM ... WHERE ...;
// INSERT INTO ... VALUES ...), each followed by its control comment.
// The file is read in pieces, never mapped: memory does not grow with its rows, and a file cut
// or replaced while it is read is an error (ErreurLectureJournal), never a crash. Line ends in
// CR LF and a UTF-8 byte-order mark, as an editor of another system saves them, read the same.
#include "journal/FichierJournal.h"

#include <QFile>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// The file cannot be read or is no journal of this tool.
class ErreurLectureJournal : public std::runtime_error
{
public:
    explicit ErreurLectureJournal(const QString& texte) : std::runtime_error(texte.toStdString()), m_texte(texte) {}
    const QString& texte() const { return m_texte; }

private:
    QString m_texte;
};

struct InstructionJournal
{
    // In the order the undo runs them within a block: rows put back, rows restored, rows removed.
    enum class Genre { Reinserer = 0, Retablir = 1, Supprimer = 2 };
    Genre genre = Genre::Retablir;
    QString table;
    QStringList colonnes;                       // SET, or INSERT's columns
    QList<std::optional<QByteArray>> valeurs;   // their values, nullopt for NULL
    QStringList colonnesCle;                    // WHERE's columns (RDB$DB_KEY for a row by DB_KEY)
    QList<QByteArray> valeursCle;
    qint64 version = 0;                         // the run's transaction that wrote the row
    QByteArray empreinte;                       // the image the block left (not for a deleted row)
    QByteArray empreinteAvant;                  // the image before the block (from version 3, not for an inserted row)
    qint64 versionAvant = 0;                    // the version it replaced (not for an inserted row)
    int ligne = 0;                              // of the file, from 1

    bool parDbKey() const { return colonnesCle == QStringList{QStringLiteral("RDB$DB_KEY")}; }
    // "a/b", "#" and the DB_KEY; for a row put back, the key's columns of `cle`.
    QString texteCle(const QStringList& cle = {}) const;
};

struct BlocJournal
{
    enum class Etat { Validee, NonValidee, Inconnue };
    QString modele;
    qint64 transaction = 0;
    qint64 debut = 0;        // byte offsets of its statements
    qint64 fin = 0;          // of a block cut short: where its last whole statement ends
    int ligneDebut = 1;      // of its first statement's line
    bool complet = false;    // its end line was written: it was on disk before the commit
                             // (only the journal's last block may lack it)
    Etat etat = Etat::Inconnue;
    qint64 instructions = 0;
    QSet<QPair<int, QString>> genresTables;   // (genre, table) present
    QStringList tablesComptees;               // the tables its count lines name
};

class QIODevice;

class LectureJournal
{
public:
    // Raises ErreurLectureJournal.
    explicit LectureJournal(const QString& chemin);
    // A journal's bytes given whole; `nom` names it in messages.
    LectureJournal(const QByteArray& contenu, const QString& nom);
    ~LectureJournal();
    LectureJournal(const LectureJournal&) = delete;
    LectureJournal& operator=(const LectureJournal&) = delete;

    const QString& chemin() const { return m_chemin; }
    const fichier_journal::EnteteJournal& entete() const { return m_entete; }
    const QList<BlocJournal>& blocs() const { return m_blocs; }
    // The run's end line is there (from version 3): the journal is whole.
    bool finTraitement() const { return m_finTraitement; }
    // An undo of it has committed ("-- Défait le ...").
    bool defait() const { return m_defait; }
    // The header's operations that have no block.
    QStringList operationsSansBloc() const;

    // The block's statements in file order; raises ErreurLectureJournal.
    void parcourir(const BlocJournal& bloc, const std::function<void(const InstructionJournal&)>& action) const;

    // Whether the file on disk is still the one read (same file, size and modification time).
    bool inchange() const;
    // "Le journal ... a changé pendant l'annulation..."
    QString texteChange() const;

private:
    struct Fichier;
    void indexer();

    QString m_chemin;
    std::unique_ptr<Fichier> m_fichier;
    fichier_journal::EnteteJournal m_entete;
    QList<BlocJournal> m_blocs;
    bool m_finTraitement = false;
    bool m_defait = false;
};
