/*
 * Draws a catalogue row from the OutlineCellSigValue under CellValueRole, borrowing the geometry
 * and size rule of OutlineCell so both outlines line up alike. Only the choice of icon and the
 * plain title differ from that cell.
 */
#include "OutlineCellSig.h"

#include "CellBackground.h"
#include "OutlineCell.h"
#include "OutlineCellSigValue.h"

#include <QPainter>

namespace {

// The values must match the kinds stored in OutlineCellSigValue::kind.
enum : uint16_t { kCategory = 1, kFileType = 2 };

} // namespace

void OutlineCellSig::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    CellBackground::draw(painter, cell);

    auto value = index.data(CellValueRole).value<OutlineCellSigValue>();
    // The background is already drawn by now, so a row with no value, whose kind defaults to 0,
    // still shows its selection.
    if (value.kind != kCategory && value.kind != kFileType)
        return;
    // FileIcons draws kind 1 as a folder and any other kind by its extension.
    QPixmap icon = icons_.iconFor(value.kind, value.kind == kCategory ? QString() : value.extension, false);
    QSizeF iconSize = icon.deviceIndependentSize();
    QRectF frame = option.rect;
    painter->save();
    // Icons have transparent parts, which this mode blends over the background; restore() brings
    // back the painter's earlier mode.
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->drawPixmap(OutlineCell::iconRect(frame, iconSize).topLeft(), icon);
    QFontMetricsF metrics(option.font);
    QRectF box = OutlineCell::textRect(frame, iconSize.width(), metrics.height());
    painter->setFont(option.font);
    painter->setPen(option.state & QStyle::State_Selected ? Qt::white : Qt::black);
    painter->drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
        metrics.elidedText(value.title, Qt::ElideRight, box.width()));
    painter->restore();
}

QSize OutlineCellSig::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The base class measures the text, and sizeFor adds the room for icon and insets.
    return OutlineCell::sizeFor(QStyledItemDelegate::sizeHint(option, index));
}
