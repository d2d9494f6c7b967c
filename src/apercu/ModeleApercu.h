#pragma once
// The preview's lines for a grid: rows are handed to the view a chunk at a time as it scrolls
// (fetchMore), each read from the preview's file when painted, with a small cache. A sort
// keeps only the order of the lines, never their text, and is worked out on a thread of its
// own: the grid stays usable, in its former order, until the new one is ready.
#include "apercu/ApercuChangements.h"
#include "systeme/FilPossede.h"

#include <QAbstractTableModel>
#include <QCache>
#include <memory>
#include <vector>

class ModeleApercu : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kParLot = 500;

    explicit ModeleApercu(std::shared_ptr<const ApercuChangements> apercu, QObject* parent = nullptr);
    ~ModeleApercu() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // A column below 0 gives the run order back at once; a column is sorted on another thread,
    // and a new sort replaces one that has not ended.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    bool triEnCours() const { return m_tri != nullptr; }

    const ApercuChangements& apercu() const { return *m_apercu; }

Q_SIGNALS:
    void triCommence();
    // The rows are in their new order (also after a sort given back to run order).
    void triTermine();

private:
    struct Tri;
    qint64 ligneSource(int row) const { return m_ordre.isEmpty() ? row : m_ordre.at(row); }
    void appliquer(QList<qint32> ordre);
    void trierFini(const std::shared_ptr<Tri>& tri);

    std::shared_ptr<const ApercuChangements> m_apercu;
    int m_charges = 0;
    bool m_rangement = false;   // a view asks for rows while the layout changes: not then
    QList<qint32> m_ordre;      // empty: run order
    std::shared_ptr<Tri> m_tri;   // the sort in progress
    std::vector<FilPossede> m_fils;   // its thread, and those of sorts replaced, until they end
    mutable QCache<qint64, QStringList> m_cache{2000};
};
