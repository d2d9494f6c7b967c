#pragma once
// A run's changed rows for the preview's grid, one changed column a line, as its report lists
// them.
#include "rapport/ContenuRapport.h"

#include <QAbstractTableModel>

class ModeleLignesRapport : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ModeleLignesRapport(QObject* parent = nullptr);

    // The lines of `contenu`; none after vider().
    void montrer(QList<QStringList> lignes);
    void vider() { montrer({}); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<QStringList> m_lignes;
};
