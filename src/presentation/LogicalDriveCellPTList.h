#pragma once

#include <QStyledItemDelegate>

// Draws a row of a disk's partition list (a partition record, under RecordRole): the icon,
// the volume's name, type, size and file system. Only paints; main thread only.
class LogicalDriveCellPTList : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
