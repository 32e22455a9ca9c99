/*
 * Fills a selected cell with the highlight of the palette group matching its state; a disabled
 * cell uses Disabled whether or not its window is active.
 */
#include "CellBackground.h"

#include <QPainter>

void CellBackground::draw(QPainter* painter, const QStyleOptionViewItem& option)
{
    if (!(option.state & QStyle::State_Selected))
        return;
    QPalette::ColorGroup group = option.state & QStyle::State_Enabled
        ? (option.state & QStyle::State_Active ? QPalette::Normal : QPalette::Inactive)
        : QPalette::Disabled;
    painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
}
