#pragma once

#include "Array.h"
#include "RecordColumnModel.h"

// A table of records, one row per record of the array it is given, in order: a disk's
// partition list and the volumes the lost-volume search found. It holds the array and copies
// nothing; a changed list comes with reload, on the main thread. A row's title is its
// "Volume Name".
class RecordTableModel : public RecordColumnModel {
    Q_OBJECT

public:
    explicit RecordTableModel(QObject* parent = nullptr);

    void reload(ArrayRef records);
    DictRef record(int row) const override;

    int rowCount(const QModelIndex& parent = {}) const override;

protected:
    std::string title(const Dict& record) const override;

private:
    ArrayRef records_;
};
