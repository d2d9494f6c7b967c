#include "rapport/ModeleHistorique.h"

#include "commandes/CommandeHistorique.h"
#include "firebird/DbError.h"

#include <QMetaObject>

ModeleHistorique::ModeleHistorique(QStringList journaux, std::function<fb::Database*()> base, QObject* parent)
    : QAbstractTableModel(parent), m_journaux(std::move(journaux)), m_base(std::move(base)),
      m_runs(std::size_t(m_journaux.size()))
{
}

ModeleHistorique::~ModeleHistorique() = default;

int ModeleHistorique::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_journaux.size());
}

int ModeleHistorique::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : NombreColonnes;
}

const SommaireJournal& ModeleHistorique::sommaire(int row) const
{
    Run& r = m_runs.at(std::size_t(row));
    if (!r.sommaire)
        r.sommaire = historique::lire(m_journaux.at(row));
    return *r.sommaire;
}

std::optional<EtatTraitement> ModeleHistorique::etat(int row) const
{
    Run& r = m_runs.at(std::size_t(row));
    if (r.etat)
        return r.etat;
    const SommaireJournal& s = sommaire(row);
    if (!s.illisible.isEmpty()) {   // no database needed to say so
        r.raison = s.illisible;
        r.etat = EtatTraitement::Illisible;
        return r.etat;
    }
    fb::Database* base = m_base ? m_base() : nullptr;
    if (!base) {
        m_etats.reset();   // the connection may be another one when it comes back
        return std::nullopt;
    }
    try {
        if (!m_etats) {
            m_etats = std::make_unique<EtatsTraitements>(*base);
            // Its transaction lasts as long as the rows being painted need it: a run started
            // afterwards owns the connection alone.
            QMetaObject::invokeMethod(
                const_cast<ModeleHistorique*>(this), [this] { m_etats.reset(); }, Qt::QueuedConnection);
        }
        r.etat = m_etats->etat(s, &r.raison);
    } catch (const DbError&) {
        // The state stays unknown, and is asked again the next time the row is painted.
        m_etats.reset();
    }
    return r.etat;
}

void ModeleHistorique::oublierEtats()
{
    m_etats.reset();
    for (Run& r : m_runs) {
        // A journal is read again too: the undo may have followed a run still writing it.
        r.sommaire.reset();
        r.etat.reset();
        r.raison.clear();
    }
    if (!m_runs.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, NombreColonnes - 1));
}

QVariant ModeleHistorique::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::TextAlignmentRole) {
        const bool nombre = index.column() == Lignes || index.column() == Centre;
        return QVariant::fromValue(Qt::AlignVCenter | (nombre ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)
        return {};
    const SommaireJournal& s = sommaire(index.row());
    // Only the state column waits for the database: the others are the journal's.
    std::optional<EtatTraitement> e;
    if (index.column() == Etat || index.column() == Lignes)
        e = etat(index.row());
    const QStringList champs = ChampsHistorique(s, e.value_or(EtatTraitement::Termine));
    if (role == Qt::ToolTipRole) {
        const QString& raison = m_runs.at(std::size_t(index.row())).raison;
        return e == EtatTraitement::Illisible && !raison.isEmpty() ? QVariant(raison) : QVariant(champs.at(index.column()));
    }
    if (index.column() == Etat && !e)
        return QString();
    return champs.at(index.column());
}

QVariant ModeleHistorique::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QStringList titres{QStringLiteral("Date"), QStringLiteral("Centre"), QStringLiteral("Opérations"),
                                    QStringLiteral("Lignes"), QStringLiteral("État"), QStringLiteral("Journal")};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < NombreColonnes)
        return titres.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
