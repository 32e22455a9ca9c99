/*
 * Answers a view's queries for a flat, one-column table, leaving the record and its title to the
 * subclass.
 */
#include "RecordColumnModel.h"

#include "RecordRole.h"

int RecordColumnModel::columnCount(const QModelIndex& parent) const
{
    // Rows have no children, so a valid parent has no columns.
    return parent.isValid() ? 0 : 1;
}

QVariant RecordColumnModel::data(const QModelIndex& index, int role) const
{
    // Turns away invalid, foreign or out-of-range indexes before record sees the row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    DictRef r = record(index.row());
    if (!r)
        return {};
    if (role == RecordRole)
        return QVariant::fromValue(r);
    if (role == Qt::DisplayRole)
        return QString::fromStdString(title(*r));
    return {};
}

QVariant RecordColumnModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section == 0)
        return QStringLiteral("Drives");
    return QAbstractTableModel::headerData(section, orientation, role);
}
