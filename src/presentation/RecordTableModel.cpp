/*
 * Serves table rows straight from a shared array of records.
 */
#include "RecordTableModel.h"

#include "Dict.h"

RecordTableModel::RecordTableModel(QObject* parent) : RecordColumnModel(parent) {}

void RecordTableModel::reload(ArrayRef records)
{
    // The swap sits between the reset calls so that attached views drop their old indexes and ask
    // again.
    beginResetModel();
    records_ = std::move(records);
    endResetModel();
}

DictRef RecordTableModel::record(int row) const
{
    // Negative rows are caught before the cast, which would make -1 a huge index.
    return records_ && row >= 0 ? records_->objectAtIndex(static_cast<size_t>(row)).dict() : nullptr;
}

int RecordTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !records_ ? 0 : static_cast<int>(records_->count());
}

std::string RecordTableModel::title(const Dict& record) const
{
    return record.stringForKey("Volume Name");
}
