#pragma once

#include "Array.h"

#include <QAbstractTableModel>
#include <QColor>

// The live table of the lost-volume search: one row per row dictionary of the array it is
// given, column "Found" its "Found Column" text, column "Validity" the first element of its
// "Validity Column", every row on orange blended half with white. It holds the array and
// copies nothing; new rows come with reload, on the main thread.
class VolumeSearchTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit VolumeSearchTableModel(QObject* parent = nullptr);

    void reload(ArrayRef rows);
    // "Found" and "Validity".
    static QString columnIdentifier(int column);
    static QColor rowColour();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    ArrayRef rows_;
};
