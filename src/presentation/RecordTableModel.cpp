#include "RecordTableModel.h"

#include "Dict.h"
#include "RecordRole.h"

RecordTableModel::RecordTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void RecordTableModel::reload(ArrayRef records)
{
    beginResetModel();
    records_ = std::move(records);
    endResetModel();
}

DictRef RecordTableModel::record(int row) const
{
    return records_ && row >= 0 ? records_->objectAtIndex(static_cast<size_t>(row)).dict() : nullptr;
}

int RecordTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !records_ ? 0 : static_cast<int>(records_->count());
}

int RecordTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    DictRef r = record(index.row());
    if (!r)
        return {};
    if (role == RecordRole)
        return QVariant::fromValue(r);
    if (role == Qt::DisplayRole)
        return QString::fromStdString(r->stringForKey("Volume Name"));
    return {};
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section == 0)
        return QStringLiteral("Drives");
    return QAbstractTableModel::headerData(section, orientation, role);
}
