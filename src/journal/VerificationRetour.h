#pragma once
// The undo's check of its own work, before its commit. Each row it puts back is noted with the
// state it must end in (its image before the run, or absent); once every statement has run,
// the rows the undo's transaction changed are found as a run's are (CaptureLignes), and they
// must be exactly those rows, each in that state. A cascade of a foreign key, a trigger writing
// another table, or one writing a row put back again (a counter, a stamp) would otherwise be
// committed with the undo, other users' work lost or the run's rows left changed. Rows that
// triggers insert into tables without a primary key (audit logs) are allowed: nothing in them
// is anyone's work to lose.
#include "journal/Retour.h"
#include "journal/LectureJournal.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace fb {
class Database;
class Transaction;
}
class StructuresTables;
struct StructureTable;

class VerificationRetour
{
public:
    VerificationRetour(fb::Database& base, fb::Transaction& tr, StructuresTables& structures);

    // A row put back by a statement of the undo: it must end with the image whose digest is
    // `empreinte` (present, whatever its values, when empty), or be absent (nullopt). A later note of the same row replaces an earlier one,
    // as the earlier block of the run is undone after the later.
    void attendre(const StructureTable& s, const QString& cle, InstructionJournal::Genre genre,
                  std::optional<QByteArray> empreinte);

    // The rows changed otherwise, or left in another state, given the server's counts of the
    // undo; raises DbError.
    void verifier(const QList<CompteTable>& comptes);

    const QList<Retour::Conflit>& ecarts() const { return m_ecarts; }
    qint64 nombreEcarts() const { return m_nombre; }

private:
    struct Attendue
    {
        std::optional<QByteArray> empreinte;
        bool vue = false;
    };
    struct Propres
    {
        qint64 ajouts = 0;
        qint64 modifications = 0;
        qint64 suppressions = 0;
    };
    class Recepteur;

    // Whether a table's rows need looking at: the server counted writes the undo's statements
    // did not make, or a BEFORE trigger may have changed what they wrote.
    bool aLire(const StructureTable& s, const CompteTable& c);
    bool declencheurAvant(const QString& table);
    // What the database says may have changed the table's rows: the cascading foreign keys and
    // the triggers of the tables the undo wrote that write it.
    QString cause(const QString& table);
    void noter(const QString& table, const QString& cle, const QString& raison);

    fb::Database& m_base;
    fb::Transaction& m_tr;
    StructuresTables& m_structures;
    QHash<QString, QHash<QString, Attendue>> m_attendues;   // by table, then key text
    QHash<QString, Propres> m_propres;                      // the undo's own statements, by table
    QStringList m_ecrites;                                  // tables the undo's statements wrote
    QHash<QString, QString> m_causes;
    QList<Retour::Conflit> m_ecarts;
    qint64 m_nombre = 0;
};
