#pragma once
// What the journal needs to know of a table, read from the system tables: its writable
// columns in their order, its primary key, and the tables its foreign keys point to.
#include "firebird/Query.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace fb {
class Database;
class Transaction;
}

struct StructureTable
{
    QString nom;
    QStringList colonnes;   // stored columns, by position (computed ones are left out)
    QStringList cle;        // primary key columns, in key order; empty: rows go by DB_KEY
    QStringList parents;    // tables referred to by a foreign key, the table itself aside
    QStringList entieres;   // integer columns (no scale): their keys are bound as numbers
    // Columns of Firebird 4's types, which the session reads as text: what they hold.
    QMap<QString, fb::TypeColonne> typesEtendus;
    // A column that reaches the table's rows of one client through an index: the one column of
    // a foreign key to what the work table's client column refers to (or, in that table itself,
    // the column referred to). Empty when there is none.
    QString colonneClient;
    // How many clients the table's rows name, by that index's statistics (0: never computed).
    qint64 clientsDistincts = 0;

    bool parDbKey() const { return cle.isEmpty(); }
    bool existe() const { return !colonnes.isEmpty(); }
};

// Reads structures on demand and keeps them for the attachment's life.
class StructuresTables
{
public:
    StructuresTables(fb::Database& base, fb::Transaction& transaction);
    // Raises DbError; a name that is no table gives a structure without columns.
    const StructureTable& structure(const QString& table);

    // `tables` so that each comes after every table it refers to (parents first); a cycle
    // keeps the given order for the tables caught in it.
    QStringList parentsDAbord(const QStringList& tables);

private:
    fb::Database& m_base;
    fb::Transaction& m_transaction;
    QString indexClients();

    QMap<QString, StructureTable> m_lues;
    std::optional<QString> m_indexClients;   // the unique index the work table's client column refers to
};

// An identifier as SQL text: bare when it is a plain upper-case name, quoted otherwise.
QString IdentifiantSql(const QString& nom);
