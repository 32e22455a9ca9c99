/*
 * Fills a DriveCellPainter::Content from the row's partition record and leaves the drawing to that
 * shared painter. Both paint and sizeHint use the PartitionList kind, so the height asked for fits
 * the layout drawn.
 */
#include "LogicalDriveCellPTList.h"

#include "DriveCellIcon.h"
#include "DriveCellPainter.h"
#include "DriveCellText.h"
#include "RecordRole.h"

void LogicalDriveCellPTList::paint(QPainter* painter, const QStyleOptionViewItem& option,
    const QModelIndex& index) const
{
    DictRef record = index.data(RecordRole).value<DictRef>();
    if (!record)
        return;
    DriveCellPainter::Content content;
    content.kind = DriveCellLayout::Kind::PartitionList;
    // Passes false where the drive list passes whether the record is a volume row.
    content.icon = DriveCellIcon::iconFor(DriveCellIcon::sourceFor(*record, false));
    content.lines = DriveCellText::partitionListLines(*record);
    DriveCellPainter::paint(painter, option, content);
}

QSize LogicalDriveCellPTList::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Four lines are reserved for any record.
    return {option.rect.width(), DriveCellPainter::rowHeight(DriveCellLayout::Kind::PartitionList, 4, option.font)};
}
