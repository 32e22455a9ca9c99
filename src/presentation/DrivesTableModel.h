#pragma once

#include "Array.h"
#include "RecordColumnModel.h"

// The drive list's table over the controller's record arrays, by scanMode: the volume records
// for 0, 1 and 2; the disks each followed by their volumes for 3 (a record's row is its
// "Volume and Drive Index"); the drive records for 4; the HFS+ volume records for 5; no rows
// for other modes or while zeroTableViewDrivesList is set. It holds the arrays it is given
// and copies nothing: a rebuilt list comes with reload, on the main thread. A row's title is
// the volume's or the disk's name.
class DrivesTableModel : public RecordColumnModel {
    Q_OBJECT

public:
    struct Lists {
        ArrayRef driveDictArray;
        ArrayRef volumeDictArray;
        ArrayRef volumeDictArrayHFSOnly;
    };

    explicit DrivesTableModel(QObject* parent = nullptr);

    // Resets the table to these lists, mode and state.
    void reload(Lists lists, int scanMode, bool zeroTableViewDrivesList);
    int scanMode() const { return scanMode_; }
    DictRef record(int row) const override;

    static int numberOfRows(const Lists& lists, int scanMode, bool zeroTableViewDrivesList);
    static DictRef objectValue(const Lists& lists, int scanMode, int row);
    // How many cells the list has for the mode: one per volume record for 0, 1, 2 and 5 (for 5
    // at least as many as rows), one per drive record for 4, one per disk and per volume of
    // its "Children Volume Array" for 3.
    static size_t numberOfCells(const Lists& lists, int scanMode);

    int rowCount(const QModelIndex& parent = {}) const override;

protected:
    std::string title(const Dict& record) const override;

private:
    Lists lists_;
    int scanMode_ = -1;
    bool zero_ = true;
};
