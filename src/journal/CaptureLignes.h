#pragma once
// The rows that a transaction still open has inserted, updated or deleted, with their images
// before and after, read just before its commit. After: the rows whose record version is the
// transaction itself (RDB$RECORD_VERSION = CURRENT_TRANSACTION). Before: the same rows as a
// read-only READ COMMITTED transaction of the same attachment sees them at that moment, that
// is the versions the open transaction replaced (nobody can commit over a row it holds).
// Rows are handed over one at a time: nothing grows with their number.
//
// Reading a whole table costs what the table holds, not what the operation changed (the record
// version has no index). Given the run's clients and the server's counts, a table with a client
// column is first read through that column's index, for the run's clients only; the rows found
// are all the operation's rows when their number equals what the server counted (see
// capturerTable). Otherwise the rest of the table is read as before, leaving out the rows
// already handed over, so that no row comes twice and none is missed.
#include "journal/Cellule.h"
#include "journal/StructureTable.h"
#include "db/ComptesModifications.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace fb {
class Database;
class Query;
class Transaction;
}

struct LigneChangee
{
    enum class Nature { Ajout, Modification, Suppression };
    Nature nature = Nature::Modification;
    const StructureTable* table = nullptr;
    QList<Cellule> avant;   // one per column of the table; empty for an inserted row
    QList<Cellule> apres;   // empty for a deleted row
    QByteArray dbKey;       // the row's DB_KEY (its identity when the table has no primary key)
    qint64 versionAvant = 0; // the record version `avant` was read from (updated and deleted rows)

    const QList<Cellule>& image() const { return apres.isEmpty() ? avant : apres; }
    QList<QByteArray> valeursCle() const;   // the key's cells, as bytes
    QString texteCle() const;               // "a/b", or "#" and the DB_KEY in hex
};

class RecepteurLignes
{
public:
    virtual ~RecepteurLignes() = default;
    virtual void ligne(const LigneChangee& l) = 0;
};

// A table to inspect, with what the server counted in it: deletes are the only case where
// every row before has to be looked at; with no update nor delete, every row written is new
// and no image before is looked for. With the counts themselves (`compte`), the rows may be
// reached through the run's clients.
struct TableTouchee
{
    QString nom;
    bool suppressions = false;
    bool modifications = true;
    std::optional<CompteTable> compte = std::nullopt;

    static TableTouchee depuis(const CompteTable& c)
    {
        return {c.table, c.suppressions > 0, c.modifications > 0, c};
    }
};

// How one table's rows were found, for the diagnostic log and the benchmark.
struct ParcoursTable
{
    QString table;
    qint64 lignes = 0;
    bool parClients = false;       // through the run's clients
    bool tropDeClients = false;    // read whole at once: the run names most of the table's clients
    bool lectureEcrites = false;   // the rest of the table read for rows written
    bool lectureAvant = false;     // the rest of the rows before read for deleted ones
    qint64 duree = -1;             // ms the table took, when measured

    bool repli() const { return !parClients || lectureEcrites || lectureAvant; }
    // "ECHEANCIER : 12 ligne(s), par les clients" or "…, lecture entière (écrites)", then
    // ", en 3 ms" when measured
    QString texte() const;
};

class CaptureLignes
{
public:
    CaptureLignes(fb::Database& base, fb::Transaction& execution, StructuresTables& structures);

    // The open transaction's number; raises DbError.
    qint64 numeroTransaction();
    // Every row written by the open transaction in `tables`, table by table; raises DbError.
    // Returns the number of rows handed over.
    qint64 capturer(const QList<TableTouchee>& tables, RecepteurLignes& recepteur);

    // The run's clients: the work table's rows of that tag (every row without one). Until this
    // is called, every table is read whole.
    void parClientsDuLot(std::optional<qint64> etiquette);
    // How each table of the last capture was read.
    const QList<ParcoursTable>& parcours() const { return m_parcours; }

private:
    struct Source;
    struct Trouvees
    {
        qint64 ajouts = 0;
        qint64 modifications = 0;
        qint64 reinserees = 0;   // of the modifications: new rows under a deleted row's key
    };
    struct Disparues
    {
        qint64 journalisees = 0;
        qint64 reinserees = 0;   // deleted, their key inserted again: journalled with the new row
    };
    // What the rows written are read with: their images before (updates or deletes counted),
    // and whether a new row may take a deleted one's key (deletes counted).
    struct Lecture
    {
        bool avant = true;
        bool reinsertions = true;
    };

    qint64 capturerTable(const StructureTable& s, const TableTouchee& t, fb::Transaction& vue, RecepteurLignes& r);
    Trouvees ecrites(const StructureTable& s, Lecture lecture, const Source& source, fb::Transaction& vue,
                     RecepteurLignes& r);
    Disparues disparues(const StructureTable& s, const Source& source, fb::Transaction& vue, RecepteurLignes& r);
    QHash<QByteArray, qint64> versionsPresentes(fb::Query& presentes, const QList<LigneChangee>& lot);
    void apparierReinserees(const StructureTable& s, QList<LigneChangee>& lot, fb::Transaction& vue);
    bool parClientsMoinsCher(const StructureTable& s);
    Source sourceClients(const StructureTable& s) const;
    Source sourceHorsClients(const StructureTable& s) const;

    fb::Database& m_base;
    fb::Transaction& m_execution;
    StructuresTables& m_structures;
    bool m_parClients = false;
    std::optional<qint64> m_etiquette;
    std::optional<qint64> m_nombreClients;   // the run's distinct clients, counted once
    QList<ParcoursTable> m_parcours;
    QSet<QByteArray> m_reinserees;   // DB_KEYs of the table's deleted rows whose key a new row took
};

// The tables that the capture leaves out: the tool's own work table and the system's.
bool TableHorsJournal(const QString& table);
