/*
 * Builds the shared painter's content from a found-volume record, as the other drive cells do, and
 * adds a star picture chosen from the record's validity. starIndex turns the validity into a
 * position in the table that starPicture reads.
 */
#include "LogicalDriveCellScanPTList.h"

#include "DriveCellIcon.h"
#include "DriveCellPainter.h"
#include "DriveCellText.h"
#include "RecordRole.h"
#include "SharedPictures.h"

namespace {

// The index must be 0 to 9, as it is not checked here. Each step adds half a star: 0 gives half a
// star, 4 gives 2.5, 9 gives five.
const QIcon& starPicture(int index)
{
    const QIcon* stars[] = {&imageStar0_5, &imageStar1_, &imageStar1_5, &imageStar2_, &imageStar2_5, &imageStar3_,
        &imageStar3_5, &imageStar4_, &imageStar4_5, &imageStar5_};
    return *stars[index];
}

} // namespace

void LogicalDriveCellScanPTList::paint(QPainter* painter, const QStyleOptionViewItem& option,
    const QModelIndex& index) const
{
    DictRef record = index.data(RecordRole).value<DictRef>();
    if (!record)
        return;
    DriveCellPainter::Content content;
    content.kind = DriveCellLayout::Kind::FoundVolume;
    content.icon = DriveCellIcon::iconFor(DriveCellIcon::sourceFor(*record, false));
    content.lines = DriveCellText::foundVolumeLines(*record);
    content.stars = starPicture(DriveCellLayout::starIndex(record->int64ForKey("Volume Validity")));
    DriveCellPainter::paint(painter, option, content);
}

QSize LogicalDriveCellScanPTList::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width(), DriveCellPainter::rowHeight(DriveCellLayout::Kind::FoundVolume, 5, option.font)};
}
