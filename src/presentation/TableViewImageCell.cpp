/*
 * Turns a cell's whole-number value into one of ten star pictures and hands it to OutlineImageCell
 * to draw.
 */
#include "TableViewImageCell.h"

#include "OutlineImageCell.h"
#include "SharedPictures.h"

const QIcon& TableViewImageCell::pictureFor(int32_t validity)
{
    const QIcon* steps[] = {&imageStar0_5, &imageStar1_, &imageStar1_5, &imageStar2_, &imageStar2_5, &imageStar3_,
        &imageStar3_5, &imageStar4_, &imageStar4_5};
    // The limits run 11, 21, up to 91: 37 passes three of them and stops at step 3, two stars.
    for (int step = 0; step < 9; ++step)
        if (validity < 11 + 10 * step)
            return *steps[step];
    return imageStar5_;
}

void TableViewImageCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    int32_t validity = index.data(Qt::DisplayRole).toInt();
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    OutlineImageCell::drawPicture(painter, cell, pictureFor(validity), QString::number(validity));
}
