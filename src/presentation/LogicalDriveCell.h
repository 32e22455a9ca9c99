#pragma once

#include <QStyledItemDelegate>

#include <cstdint>

// Draws a row of the drive list (a drive or a volume record, under RecordRole): the icon,
// indented on volume rows; the title, type, device path, size and the file system or the
// number of volumes; in display mode 2 the lines that hang each volume under its disk.
// Only paints; main thread only.
class LogicalDriveCell : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit LogicalDriveCell(QObject* parent = nullptr);

    // 0 volumes only, 1 disks only, 2 disks each followed by their volumes; only 2 changes
    // what is drawn.
    int32_t displayDrvOrVolOrBoth() const { return displayDrvOrVolOrBoth_; }
    void setDisplayDrvOrVolOrBoth(int32_t mode) { displayDrvOrVolOrBoth_ = mode; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int32_t displayDrvOrVolOrBoth_ = 0;
};
