/*
 * Paints in layers: the view's background, the icon, then the name cut to the room left. The
 * geometry sits in static functions that need no painter, so other cells can share the layout.
 * sizeFor reserves the same insets and gap that the rectangles use.
 */
#include "OutlineCell.h"

#include "CellBackground.h"
#include "NewDirViewHelper.h"
#include "OutlineCellValue.h"
#include "TreeOutlineModel.h"

#include <QPainter>

namespace {

QRectF insetForText(const QRectF& frame)
{
    return frame.adjusted(10, 0, -10, 0);
}

} // namespace

QString OutlineCell::displayText(const OutlineCellValue& value)
{
    QString text = value.name;
    text.replace(QLatin1Char('\r'), QLatin1Char('_'));
    // The count follows without a space: "jpg" with 12 children reads "jpg[12]".
    if (value.showCount)
        text += QStringLiteral("[%1]").arg(value.count);
    return text;
}

QRectF OutlineCell::iconRect(const QRectF& frame, const QSizeF& iconSize)
{
    QRectF r = insetForText(frame);
    return {r.x(), r.y() + r.height() / 2 - iconSize.height() / 2, iconSize.width(), iconSize.height()};
}

QRectF OutlineCell::textRect(const QRectF& frame, qreal iconWidth, qreal textHeight)
{
    QRectF r = insetForText(frame);
    qreal height = static_cast<float>(textHeight + 5);
    // With a frame at 0, 0 of 200 by 20, a 16-wide icon and a text height of 15, the box starts at
    // x 36 and is 154 wide, ending at the right inset. It is 20 high, and its top is 14 - 10 = 4.
    return {r.x() + iconWidth + 10, r.y() + 0.7 * r.height() - height / 2, r.width() - iconWidth - 10, height};
}

void OutlineCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    // Works on a copy, since option is const and the background needs the index's own style
    // values.
    initStyleOption(&cell, index);
    CellBackground::draw(painter, cell);

    auto value = index.data(TreeOutlineModel::CellValueRole).value<OutlineCellValue>();
    // The extension is taken from the raw name, not from the display text, whose count would
    // become part of it.
    QPixmap icon = icons_.iconFor(value.kind, NewDirViewHelper::extensionOf(value.name), value.deleted);
    QSizeF iconSize = icon.deviceIndependentSize();
    QRectF frame = option.rect;
    painter->save();
    painter->drawPixmap(iconRect(frame, iconSize).topLeft(), icon);
    QFontMetricsF metrics(option.font);
    QRectF box = textRect(frame, iconSize.width(), metrics.height());
    painter->setFont(option.font);
    // White keeps the name readable on a selected row.
    painter->setPen(option.state & QStyle::State_Selected ? Qt::white : Qt::black);
    painter->drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
        metrics.elidedText(displayText(value), Qt::ElideRight, box.width()));
    painter->restore();
}

QSize OutlineCell::sizeFor(const QSize& textSize)
{
    // The 30 is the two insets of 10 and the gap of 10 after the icon; the height leaves at least
    // 4 beyond the icon.
    return {textSize.width() + FileIcons::kIconSize + 30, std::max(textSize.height(), FileIcons::kIconSize + 4)};
}

QSize OutlineCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return sizeFor(QStyledItemDelegate::sizeHint(option, index));
}
