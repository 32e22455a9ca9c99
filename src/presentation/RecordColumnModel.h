#pragma once

#include "Dict.h"

#include <QAbstractTableModel>

// A table of one column, "Drives", whose every row is one record of the controller's lists:
// the record under RecordRole, its title for display. Subclasses say which record a row
// shows and how many rows there are.
class RecordColumnModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // The record of a row; null for a row without one.
    virtual DictRef record(int row) const = 0;

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    virtual std::string title(const Dict& record) const = 0;
};
