/*
 * Turns the record behind a row into a DriveCellPainter::Content and hands it to the shared
 * painter. The row height comes from the same painter, so paint and sizeHint must name the same
 * layout kind.
 */
#include "LogicalDriveCell.h"

#include "DriveCellIcon.h"
#include "DriveCellPainter.h"
#include "DriveCellText.h"
#include "RecordRole.h"

LogicalDriveCell::LogicalDriveCell(QObject* parent) : QStyledItemDelegate(parent) {}

void LogicalDriveCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    DictRef record = index.data(RecordRole).value<DictRef>();
    // A row without a record is left wholly unpainted, its background included.
    if (!record)
        return;
    bool volume = DriveCellText::isVolumeRow(*record);
    DriveCellPainter::Content content;
    content.kind = DriveCellLayout::Kind::DriveList;
    content.icon = DriveCellIcon::iconFor(DriveCellIcon::sourceFor(*record, volume));
    content.indentIcon = volume;
    content.lines = DriveCellText::driveListLines(*record);
    content.connectors = DriveCellLayout::connectorRow(*record, displayDrvOrVolOrBoth_);
    DriveCellPainter::paint(painter, option, content);
}

QSize LogicalDriveCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The index is not read: the height allows for five lines whatever the record is.
    return {option.rect.width(), DriveCellPainter::rowHeight(DriveCellLayout::Kind::DriveList, 5, option.font)};
}
