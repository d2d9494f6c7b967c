/*
 * Shows a run's changed rows as a flat table. montrer replaces the whole list inside a model
 * reset, each row's cells are the fields of one line, and the column titles come from
 * ContenuRapport::titres(), one for each of the NombreChamps columns.
 */
#include "rapport/ModeleLignesRapport.h"

ModeleLignesRapport::ModeleLignesRapport(QObject* parent) : QAbstractTableModel(parent) {}

void ModeleLignesRapport::montrer(QList<QStringList> lignes)
{
    beginResetModel();
    m_lignes = std::move(lignes);
    endResetModel();
}

int ModeleLignesRapport::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_lignes.size());
}

int ModeleLignesRapport::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ContenuRapport::NombreChamps;
}

QVariant ModeleLignesRapport::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // value() turns a line shorter than NombreChamps fields into empty cells instead of an
    // out-of-range access.
    return m_lignes.at(index.row()).value(index.column());
}

QVariant ModeleLignesRapport::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ContenuRapport::NombreChamps)
        return ContenuRapport::titres().at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
