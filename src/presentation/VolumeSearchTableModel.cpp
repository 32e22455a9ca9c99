/*
 * Presents an array of row dictionaries as a flat two-column table, looking up each cell's text
 * when a view asks for it. Until reload hands over an array there is none, and the table has no
 * rows.
 */
#include "VolumeSearchTableModel.h"

#include "Dict.h"
#include "PlatformColours.h"

#include <QBrush>

VolumeSearchTableModel::VolumeSearchTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void VolumeSearchTableModel::reload(ArrayRef rows)
{
    // The swap must lie between these two calls, so that views drop indexes into the old array
    // before they ask about the new one.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

QString VolumeSearchTableModel::columnIdentifier(int column)
{
    return column == 0 ? QStringLiteral("Found") : column == 1 ? QStringLiteral("Validity") : QString();
}

QColor VolumeSearchTableModel::rowColour()
{
    return PlatformColours::blendedWithWhite(PlatformColours::Named::Orange, 0.5f);
}

int VolumeSearchTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !rows_ ? 0 : static_cast<int>(rows_->count());
}

int VolumeSearchTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant VolumeSearchTableModel::data(const QModelIndex& index, int role) const
{
    // Past this check the row lies within rowCount, so rows_ is not null and the lookup below is
    // in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::BackgroundRole)
        return QBrush(rowColour());
    if (role != Qt::DisplayRole)
        return {};
    DictRef row = rows_->objectAtIndex(static_cast<size_t>(index.row())).dict();
    if (!row)
        return {};
    // A row without a validity array shows an empty cell.
    ArrayRef validity = row->objectForKey("Validity Column").array();
    Value shown = index.column() == 0 ? row->objectForKey("Found Column")
                                      : validity ? validity->objectAtIndex(0) : Value();
    return shown.isNil() ? QVariant() : QString::fromStdString(shown.description());
}

QVariant VolumeSearchTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal)
        return columnIdentifier(section);
    // Vertical headers get the base class's row numbers, which start at 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}
