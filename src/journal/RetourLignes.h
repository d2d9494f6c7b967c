#pragma once
// Puts the rows of an undo journal back on the undo's transaction, one statement at a time,
// each only when the row stands, column for column, as its block left it (a digest of its whole
// image) and carries that block's record version or the undo's own; and tells, from a row's
// record version, whether its block committed.
#include "journal/Retour.h"
#include "journal/LectureJournal.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace fb {
class Database;
class Query;
class Transaction;
}
class StructuresTables;
class VerificationRetour;
struct StructureTable;

class RetourLignes
{
public:
    // How a row of a block stands now, once the later blocks are undone.
    enum class Trace {
        Laissee,    // as the block's operation left it: the operation committed
        Avant,      // as it was before the operation: the operation never committed
        Autre,      // neither: changed since, or put back already
        Muette,     // nothing tells (an inserted row that is not there)
    };

    struct Courante
    {
        qint64 version = 0;
        QByteArray empreinte;
        QList<Cellule> image;
    };

    // `verification`, when given, is told the state each row put back must end in.
    RetourLignes(fb::Database& base, fb::Transaction& tr, StructuresTables& structures,
                 VerificationRetour* verification = nullptr);

    // False when the row no longer stands as the block left it (the conflict is noted).
    bool appliquer(const InstructionJournal& i);

    // What the row tells of its block's commit, from its record version.
    Trace trace(const InstructionJournal& i);

    // A row of a block that cannot be known committed or not: already put back, or changed.
    void noterIncertaine(const InstructionJournal& i);

    // Whether the row looks put back by an undo that committed: its version neither the run's
    // nor the one before it (an updated or inserted-again row), or gone (an inserted one).
    // Nothing when nothing tells (a row of a table without a key, deleted by the run).
    std::optional<bool> defaite(const InstructionJournal& i);

    // For a row that no longer stands as its block left it: who changed it since, from its
    // record version ("changée depuis par le traitement du ..."), or empty.
    void setAuteur(std::function<QString(qint64)> auteur) { m_auteur = std::move(auteur); }

    // Whether a row of one of `tables` carries the version `transaction`: what the database
    // shows of a block cut before its rows (each table read whole).
    bool versionPresente(const QStringList& tables, qint64 transaction);

    const QList<Retour::Conflit>& conflits() const { return m_conflits; }
    qint64 nombreConflits() const { return m_nombreConflits; }

private:
    // The statement that puts the row back, with :V0... for its values, its key and :VERSION.
    static QString instruction(const StructureTable& s, const InstructionJournal& i);
    void poserValeurs(fb::Query& q, const InstructionJournal& i, qint64 version);

    // The row's key, and its version compared by `version`.
    static QString condition(const InstructionJournal& i, const QString& version);

    // Names are checked against the database before they make a statement.
    void verifierNoms(const StructureTable& s, const InstructionJournal& i) const;

    // The key of the row the statement names: its WHERE, or a deleted row's key columns.
    std::pair<QStringList, QList<QByteArray>> cle(const StructureTable& s, const InstructionJournal& i) const;

    void poserCles(fb::Query& q, const StructureTable& s, const QStringList& noms, const QList<QByteArray>& valeurs) const;

    static QString conditionCle(const QStringList& noms);

    // The row as it stands now (this transaction's own changes included): its version and
    // the digest of its whole image; nothing when it is not there.
    std::optional<Courante> lire(const StructureTable& s, const InstructionJournal& i);

    bool existe(const StructureTable& s, const InstructionJournal& i);

    void poserCle(fb::Query& q, const InstructionJournal& i, int k);

    bool noter(const StructureTable& s, const InstructionJournal& i, const QString& raison);

    // The digest of the row once put back: the row as it stands (`avant`), its columns set to
    // the journal's values; empty when that cannot be known.
    static QByteArray empreinteRetablie(const StructureTable& s, const InstructionJournal& i, const Courante* avant);

    // Statements prepared once per text; a journal has few shapes, the cache stays small.
    fb::Query& requete(const QString& sql);

    fb::Database& m_base;
    fb::Transaction& m_tr;
    StructuresTables& m_structures;
    VerificationRetour* m_verification;
    qint64 m_propre = 0;   // this undo's transaction
    QHash<QString, std::shared_ptr<fb::Query>> m_requetes;
    QList<Retour::Conflit> m_conflits;
    qint64 m_nombreConflits = 0;
    QSet<QString> m_notees;   // table and key of each row noted: one line a row
    std::function<QString(qint64)> m_auteur;
};
