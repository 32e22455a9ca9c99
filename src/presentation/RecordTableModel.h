#pragma once

#include "Array.h"

#include <QAbstractTableModel>

// A table of records, one row per record of the array it is given, in order: a disk's
// partition list and the volumes the lost-volume search found. It holds the array and copies
// nothing; a changed list comes with reload, on the main thread. One column, "Drives"; the
// record under RecordRole, its "Volume Name" for display.
class RecordTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit RecordTableModel(QObject* parent = nullptr);

    void reload(ArrayRef records);
    DictRef record(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    ArrayRef records_;
};
