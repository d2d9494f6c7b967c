#pragma once
// The runs of a journal folder for a grid, as "--historique" lists them. Only the journals'
// names are taken at first; each journal's header is read when its row is first shown, and its
// state asked of the database when its state is first shown: a folder of hundreds of journals
// lists at once, and only the rows in view cost anything.
#include "journal/HistoriqueJournaux.h"

#include <QAbstractTableModel>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ModeleHistorique : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Colonne { Date, Centre, Operations, Lignes, Etat, Journal, NombreColonnes };

    // `base` gives the database the states are asked of, or null while it cannot be read (no
    // connection, a run holding it): the state then stays blank until asked again.
    ModeleHistorique(QStringList journaux, std::function<fb::Database*()> base, QObject* parent = nullptr);
    ~ModeleHistorique() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    QString journal(int row) const { return m_journaux.value(row); }
    const SommaireJournal& sommaire(int row) const;
    // Asked of the database the first time; nothing while it cannot be read.
    std::optional<EtatTraitement> etat(int row) const;
    // The database has changed (an undo): every state is asked again as it comes into view.
    void oublierEtats();

private:
    struct Run
    {
        std::optional<SommaireJournal> sommaire;
        std::optional<EtatTraitement> etat;
        QString raison;   // why it is unreadable
    };

    QStringList m_journaux;
    std::function<fb::Database*()> m_base;
    mutable std::vector<Run> m_runs;
    mutable std::unique_ptr<EtatsTraitements> m_etats;   // one read-only transaction, until the events' turn
};
