#pragma once

#include <QStyledItemDelegate>

// Draws a row of the volumes the lost-volume search found (a found-volume record, under
// RecordRole): the icon, the name, type, start sector, size, file system and the validity
// in stars. Only paints; main thread only.
class LogicalDriveCellScanPTList : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
