#include "journal/VerificationRetour.h"

#include "journal/CaptureLignes.h"
#include "journal/EmpreinteLigne.h"
#include "journal/StructureTable.h"
#include "db/Firebird.h"

namespace {

// The system tables' names come padded: trimmed by the engine.
const char* const kSqlDeclencheurAvant =
    "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$RELATION_NAME = :T AND COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0 "
    "AND RDB$TRIGGER_TYPE < 8192 AND MOD(RDB$TRIGGER_TYPE, 2) = 1";

// Foreign keys of the table that change it when the row they point to is deleted or its key
// changed, with the table they point to.
const char* const kSqlClesEnCascade =
    "SELECT TRIM(C.RDB$CONSTRAINT_NAME), TRIM(P.RDB$RELATION_NAME), TRIM(R.RDB$DELETE_RULE), TRIM(R.RDB$UPDATE_RULE) "
    "FROM RDB$RELATION_CONSTRAINTS C JOIN RDB$REF_CONSTRAINTS R ON (R.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME) "
    "JOIN RDB$RELATION_CONSTRAINTS P ON (P.RDB$CONSTRAINT_NAME = R.RDB$CONST_NAME_UQ) "
    "WHERE C.RDB$RELATION_NAME = :T AND C.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' "
    "AND (R.RDB$DELETE_RULE <> 'RESTRICT' OR R.RDB$UPDATE_RULE <> 'RESTRICT') ORDER BY 1";

// Active triggers of any table whose code names the table (as RDB$DEPENDENCIES records it).
const char* const kSqlDeclencheursQuiEcrivent =
    "SELECT DISTINCT TRIM(G.RDB$TRIGGER_NAME), TRIM(G.RDB$RELATION_NAME) FROM RDB$TRIGGERS G "
    "JOIN RDB$DEPENDENCIES D ON (D.RDB$DEPENDENT_NAME = G.RDB$TRIGGER_NAME AND D.RDB$DEPENDENT_TYPE = 2) "
    "WHERE D.RDB$DEPENDED_ON_NAME = :T AND D.RDB$DEPENDED_ON_TYPE = 0 AND COALESCE(G.RDB$TRIGGER_INACTIVE, 0) = 0 "
    "AND G.RDB$RELATION_NAME IS NOT NULL ORDER BY 1";

bool regleActive(const QString& regle)
{
    return !regle.isEmpty() && regle != QLatin1String("RESTRICT") && regle != QLatin1String("NO ACTION");
}

} // namespace

// The rows the capture finds, each compared with what the undo meant to leave.
class VerificationRetour::Recepteur : public RecepteurLignes
{
public:
    explicit Recepteur(VerificationRetour& v) : m_v(v) {}

    void ligne(const LigneChangee& l) override
    {
        const StructureTable& s = *l.table;
        const QString cle = l.texteCle();
        auto& attendues = m_v.m_attendues[s.nom];
        const auto a = attendues.find(cle);
        if (l.nature == LigneChangee::Nature::Suppression) {
            if (a == attendues.end() || a->empreinte)
                m_v.noter(s.nom, cle, QStringLiteral("supprimée par l'annulation"));
            return;
        }
        if (a == attendues.end()) {
            // A log row that a trigger of the undo added: new, in a table without a key.
            if (s.parDbKey() && l.nature == LigneChangee::Nature::Ajout)
                return;
            m_v.noter(s.nom, cle,
                      l.nature == LigneChangee::Nature::Modification && !s.parDbKey()
                          ? QStringLiteral("modifiée par l'annulation")
                          : QStringLiteral("changée par l'annulation"));
            return;
        }
        a->vue = true;
        if (!a->empreinte)
            m_v.noter(s.nom, cle, QStringLiteral("ajoutée par l'annulation, que le traitement avait ajoutée"));
        else if (!a->empreinte->isEmpty() && *a->empreinte != EmpreinteImage(l.apres))
            m_v.noter(s.nom, cle, QStringLiteral("pas remise dans son état d'avant le traitement"));
    }

private:
    VerificationRetour& m_v;
};

VerificationRetour::VerificationRetour(fb::Database& base, fb::Transaction& tr, StructuresTables& structures)
    : m_base(base), m_tr(tr), m_structures(structures)
{
}

void VerificationRetour::attendre(const StructureTable& s, const QString& cle, InstructionJournal::Genre genre,
                                  std::optional<QByteArray> empreinte)
{
    Propres& p = m_propres[s.nom];
    switch (genre) {
    case InstructionJournal::Genre::Reinserer: ++p.ajouts; break;
    case InstructionJournal::Genre::Retablir: ++p.modifications; break;
    case InstructionJournal::Genre::Supprimer: ++p.suppressions; break;
    }
    if (!m_ecrites.contains(s.nom))
        m_ecrites << s.nom;
    // A row inserted again in a table without a key gets a new DB_KEY: nothing names it.
    if (s.parDbKey() && genre == InstructionJournal::Genre::Reinserer)
        return;
    m_attendues[s.nom].insert(cle, {std::move(empreinte), false});
}

bool VerificationRetour::declencheurAvant(const QString& table)
{
    fb::Query q(m_base, m_tr);
    q.setSql(QLatin1String(kSqlDeclencheurAvant));
    q.setParam(QStringLiteral("T"), table);
    q.execute();
    const bool oui = q.asInt64(0) > 0;
    q.close();
    return oui;
}

bool VerificationRetour::aLire(const StructureTable& s, const CompteTable& c)
{
    const Propres p = m_propres.value(s.nom);
    if (c.modifications != p.modifications || c.suppressions != p.suppressions)
        return true;
    // More rows inserted than the undo put back: in a table without a key, a trigger's log.
    if (c.ajouts != p.ajouts && !s.parDbKey())
        return true;
    // Every write counted is one of the undo's statements; only a BEFORE trigger can have made
    // one of them write other values than the journal's.
    return (p.ajouts + p.modifications > 0) && declencheurAvant(s.nom);
}

void VerificationRetour::verifier(const QList<CompteTable>& comptes)
{
    QList<TableTouchee> tables;
    for (const CompteTable& c : comptes) {
        if (TableHorsJournal(c.table))
            continue;
        const StructureTable& s = m_structures.structure(c.table);
        if (!s.existe() || !aLire(s, c))
            continue;
        // Deleted rows are looked for only where the undo's own deletions do not make the count.
        const bool suppressions = c.suppressions != m_propres.value(s.nom).suppressions;
        // In a table without a key, only an inserted row is allowed: updated ones are told apart.
        tables.append(TableTouchee{c.table, suppressions, s.parDbKey() && c.modifications > 0});
    }
    CaptureLignes capture(m_base, m_tr, m_structures);
    Recepteur recepteur(*this);
    capture.capturer(tables, recepteur);
    // A row the undo wrote carries its transaction until the commit: one not found is gone.
    for (const TableTouchee& t : std::as_const(tables))
        for (auto a = m_attendues[t.nom].cbegin(); a != m_attendues[t.nom].cend(); ++a)
            if (a->empreinte && !a->vue)
                noter(t.nom, a.key(), QStringLiteral("supprimée par l'annulation"));
}

void VerificationRetour::noter(const QString& table, const QString& cle, const QString& raison)
{
    if (m_ecarts.size() < Retour::kMaxConflits) {
        const QString c = cause(table);
        m_ecarts.append({table, cle, c.isEmpty() ? raison : raison + QStringLiteral(" (") + c + QLatin1Char(')')});
    }
    ++m_nombre;
}

QString VerificationRetour::cause(const QString& table)
{
    if (const auto c = m_causes.constFind(table); c != m_causes.cend())
        return *c;
    QStringList causes;
    fb::Query q(m_base, m_tr);
    q.setSql(QLatin1String(kSqlClesEnCascade));
    q.setParam(QStringLiteral("T"), table);
    for (q.execute(); !q.eof(); q.next()) {
        const QString parent = q.asString(1);
        if (!m_ecrites.contains(parent))
            continue;
        QStringList regles;
        if (regleActive(q.asString(2)))
            regles << QStringLiteral("ON DELETE ") + q.asString(2);
        if (regleActive(q.asString(3)))
            regles << QStringLiteral("ON UPDATE ") + q.asString(3);
        if (!regles.isEmpty())
            causes << QStringLiteral("clé étrangère %1 vers %2, %3").arg(q.asString(0), parent, regles.join(QStringLiteral(", ")));
    }
    q.close();
    q.setSql(QLatin1String(kSqlDeclencheursQuiEcrivent));
    q.setParam(QStringLiteral("T"), table);
    for (q.execute(); !q.eof(); q.next())
        if (m_ecrites.contains(q.asString(1)))
            causes << QStringLiteral("déclencheur %1 de %2").arg(q.asString(0), q.asString(1));
    q.close();
    const QString c = causes.join(QStringLiteral(" ; "));
    m_causes.insert(table, c);
    return c;
}
