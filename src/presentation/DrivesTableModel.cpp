/*
 * Maps table rows to the controller's records, with the scan mode choosing the array. Most modes
 * index one array directly, while mode 3 searches the disks and their nested volumes for the index
 * stored in each record. The static functions work on any lists passed in; the members apply them
 * to the state that reload last stored.
 */
#include "DrivesTableModel.h"

#include "Dict.h"
#include "DriveCellText.h"

namespace {

size_t countOf(const ArrayRef& array)
{
    return array ? array->count() : 0;
}

DictRef at(const ArrayRef& array, int row)
{
    // Only null arrays and negative rows are caught here; the upper bound is the caller's to
    // check, as record does.
    return array && row >= 0 ? array->objectAtIndex(static_cast<size_t>(row)).dict() : nullptr;
}

bool hasRow(const DictRef& record, int row)
{
    // The key's presence is tested first, so a record without an index matches no row, whatever
    // number the lookup would give.
    return record && record->contains("Volume and Drive Index") && record->int64ForKey("Volume and Drive Index") == row;
}

} // namespace

DrivesTableModel::DrivesTableModel(QObject* parent) : RecordColumnModel(parent) {}

void DrivesTableModel::reload(Lists lists, int scanMode, bool zeroTableViewDrivesList)
{
    // All three members change inside the reset, so views drop their old indexes and never see new
    // lists with an old mode.
    beginResetModel();
    lists_ = std::move(lists);
    scanMode_ = scanMode;
    zero_ = zeroTableViewDrivesList;
    endResetModel();
}

int DrivesTableModel::numberOfRows(const Lists& lists, int scanMode, bool zeroTableViewDrivesList)
{
    if (zeroTableViewDrivesList)
        return 0;
    switch (scanMode) {
    case 0:
    case 1:
    case 2:
        return static_cast<int>(countOf(lists.volumeDictArray));
    case 3:
        // Two disks and five volumes give seven rows. The count comes from the two flat arrays,
        // not from the nested volumes that objectValue searches.
        return static_cast<int>(countOf(lists.volumeDictArray) + countOf(lists.driveDictArray));
    case 4:
        return static_cast<int>(countOf(lists.driveDictArray));
    case 5:
        return static_cast<int>(countOf(lists.volumeDictArrayHFSOnly));
    default:
        return 0;
    }
}

DictRef DrivesTableModel::objectValue(const Lists& lists, int scanMode, int row)
{
    switch (scanMode) {
    case 0:
    case 1:
    case 2:
        return at(lists.volumeDictArray, row);
    case 4:
        return at(lists.driveDictArray, row);
    case 5:
        return at(lists.volumeDictArrayHFSOnly, row);
    case 3:
        break;
    default:
        return nullptr;
    }
    if (!lists.driveDictArray)
        return nullptr;
    // Position in the arrays does not matter, only the stored index. With a disk at 0 holding
    // volumes 1 and 2, row 2 is found after checking 0 and 1. The first match wins, and a row no
    // record claims gives null.
    for (const Value& item : lists.driveDictArray->items()) {
        DictRef drive = item.dict();
        if (hasRow(drive, row))
            return drive;
        ArrayRef children = drive ? drive->objectForKey("Children Volume Array").array() : nullptr;
        if (!children)
            continue;
        for (const Value& child : children->items())
            if (hasRow(child.dict(), row))
                return child.dict();
    }
    return nullptr;
}

size_t DrivesTableModel::numberOfCells(const Lists& lists, int scanMode)
{
    switch (scanMode) {
    case 0:
    case 1:
    case 2:
    case 5:
        return countOf(lists.volumeDictArray);
    case 4:
        return countOf(lists.driveDictArray);
    case 3: {
        size_t cells = 0;
        if (lists.driveDictArray)
            for (const Value& item : lists.driveDictArray->items()) {
                DictRef drive = item.dict();
                // Disks holding two volumes and none give 3 + 1 = 4 cells; an item that is not a
                // record still counts as one.
                cells += 1 + countOf(drive ? drive->objectForKey("Children Volume Array").array() : nullptr);
            }
        return cells;
    }
    default:
        return 0;
    }
}

DictRef DrivesTableModel::record(int row) const
{
    if (row < 0 || row >= numberOfRows(lists_, scanMode_, zero_))
        return nullptr;
    return objectValue(lists_, scanMode_, row);
}

int DrivesTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so a valid parent has no rows beneath it.
    return parent.isValid() ? 0 : numberOfRows(lists_, scanMode_, zero_);
}

std::string DrivesTableModel::title(const Dict& record) const
{
    return DriveCellText::driveListTitle(record);
}
