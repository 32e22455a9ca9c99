#pragma once

#include <QStyleOptionViewItem>

class QPainter;

// What the cells draw under their own content: the selection's highlight across the whole
// cell, so the white text of a selected row stands out (the outline draws the rows'
// alternating background itself).
namespace CellBackground {
void draw(QPainter* painter, const QStyleOptionViewItem& option);
} // namespace CellBackground
