/*
 * Maps a status text to a shared picture and draws it over the cell background, or draws the text
 * when that picture is null. The path runs from paint through pictureFor to drawPicture, which
 * picks one of the two rectangles. drawPicture takes any picture and text, so other cells can call
 * it without the status mapping.
 */
#include "OutlineImageCell.h"

#include "CellBackground.h"
#include "SharedPictures.h"

#include <QPainter>

namespace {

QRectF insetForPicture(const QRectF& frame)
{
    return frame.adjusted(1, 0, -1, 0);
}

} // namespace

// The match is exact and case-sensitive, so an empty text or "good" gives grey.
const QIcon& OutlineImageCell::pictureFor(const QString& text)
{
    if (text == QLatin1String("Bad"))
        return red;
    if (text == QLatin1String("Good"))
        return green;
    return grey;
}

QRectF OutlineImageCell::pictureRect(const QRectF& frame, const QSizeF& pictureSize)
{
    QRectF r = insetForPicture(frame);
    // A 12 by 12 picture in a frame at 0, 0 of height 20 lands at x 1 + 15 = 16 and y 10 - 6 = 4.
    return {r.x() + 15, r.y() + r.height() / 2 - pictureSize.height() / 2, pictureSize.width(), pictureSize.height()};
}

QRectF OutlineImageCell::fallbackTextRect(const QRectF& frame, qreal textHeight)
{
    QRectF r = insetForPicture(frame);
    // In a frame 20 high, text 8 high starts at 14 - 4 = 10, below the middle.
    return {r.x(), r.y() + 0.7 * r.height() - textHeight / 2, r.width(), textHeight};
}

void OutlineImageCell::drawPicture(QPainter* painter, const QStyleOptionViewItem& option, const QIcon& picture,
    const QString& fallbackText)
{
    CellBackground::draw(painter, option);
    QRectF frame = option.rect;
    painter->save();
    if (!picture.isNull()) {
        QRectF place = pictureRect(frame, sharedPictureSize(picture));
        // Rounds outward to whole pixels: a 12-high picture in a 21-high frame spans 4.5 to 16.5
        // and gets the pixels from 4 to 17.
        picture.paint(painter, place.toAlignedRect());
    } else {
        // Small beside the names, as the status is only a stand-in for its picture.
        QFont font = option.font;
        // A font sized in pixels reports -1 here and keeps its size; an 11-point font becomes 6
        // points.
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * 6 / 11);
        QFontMetricsF metrics(font);
        QRectF box = fallbackTextRect(frame, metrics.height());
        painter->setFont(font);
        painter->setPen(option.state & QStyle::State_Selected ? Qt::white : Qt::black);
        painter->drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
            metrics.elidedText(fallbackText, Qt::ElideRight, box.width()));
    }
    painter->restore();
}

void OutlineImageCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QString text = index.data(Qt::DisplayRole).toString();
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    drawPicture(painter, cell, pictureFor(text), text);
}
