/*
 * Turns a cell's content into pixels, leaving the positions to DriveCellLayout. Painting and row
 * sizing both go through geometry, which measures the fonts and hands the heights to the layout,
 * so a row is sized with the same fonts it is drawn in. The functions keep no state between calls:
 * everything comes from the content, the style option and the table's font.
 */
#include "DriveCellPainter.h"

#include "DriveCellIcon.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <cmath>

namespace {

// The sizes are points of the cells' own layout, one to a device-independent pixel.
QFont boldOfSize(const QFont& tableFont, int size)
{
    QFont font = tableFont;
    // A pixel size replaces whatever size the table's font carries, so only its other traits, such
    // as the family, reach the cells.
    font.setPixelSize(size);
    font.setBold(true);
    return font;
}

const QColor kLineColour(128, 128, 128);

} // namespace

QFont DriveCellPainter::titleFont(const QFont& tableFont)
{
    return boldOfSize(tableFont, 14);
}

QFont DriveCellPainter::lineFont(const QFont& tableFont)
{
    return boldOfSize(tableFont, 11);
}

std::vector<qreal> DriveCellPainter::lineHeights(const QFont& tableFont, size_t lineCount)
{
    std::vector<qreal> heights;
    // Index 0 is the title, here and in paint; both must choose the font the same way, or the text
    // would not fit the rectangles measured for it.
    for (size_t i = 0; i < lineCount; ++i)
        heights.push_back(QFontMetricsF(i == 0 ? titleFont(tableFont) : lineFont(tableFont)).height());
    return heights;
}

QString DriveCellPainter::elided(const std::string& line, const QFont& font, qreal width)
{
    return QFontMetricsF(font).elidedText(QString::fromStdString(line), Qt::ElideRight, width);
}

DriveCellLayout::Geometry DriveCellPainter::geometry(const Content& content, const QRectF& frame,
    const QFont& tableFont)
{
    QSizeF iconSize(DriveCellIcon::kSize, DriveCellIcon::kSize);
    return DriveCellLayout::layout(content.kind, frame, iconSize, content.indentIcon,
        lineHeights(tableFont, content.lines.size()), kStarSize);
}

void DriveCellPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const Content& content)
{
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The background panel goes first, so the selection colour lies beneath the icon and the text.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);

    const DriveCellLayout::Geometry g = geometry(content, QRectF(option.rect), option.font);
    const bool highlighted = option.state & QStyle::State_Selected;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    content.icon.paint(painter, g.icon.toAlignedRect());
    if (content.kind == DriveCellLayout::Kind::FoundVolume)
        content.stars.paint(painter, g.stars.toAlignedRect());
    for (size_t i = 0; i < content.lines.size(); ++i) {
        QFont font = i == 0 ? titleFont(option.font) : lineFont(option.font);
        painter->setFont(font);
        // Selection overrides both text colours; the connectors below stay grey even in a selected
        // row.
        painter->setPen(highlighted ? QColor(Qt::white) : i == 0 ? QColor(Qt::black) : kLineColour);
        // Relies on the layout giving one rectangle for each line height it received.
        painter->drawText(g.lines[i], Qt::AlignLeft | Qt::AlignTop, elided(content.lines[i], font, g.textWidth));
    }
    // Round caps reach half the pen's width, 2, beyond each end, which closes the joints between
    // separately drawn segments.
    QPen connector(kLineColour, 4, Qt::SolidLine, Qt::RoundCap);
    painter->setPen(connector);
    painter->setBrush(Qt::NoBrush);
    for (const DriveCellLayout::Segment& s :
        DriveCellLayout::connectorSegments(content.connectors, QRectF(option.rect), DriveCellIcon::kSize)) {
        QPainterPath path;
        if (s.arc) {
            QRectF circle(s.center.x() - s.radius, s.center.y() - s.radius, 2 * s.radius, 2 * s.radius);
            // Puts the path at the arc's start; otherwise arcTo would first draw a line from the
            // path's origin at (0, 0).
            path.arcMoveTo(circle, s.startAngle);
            path.arcTo(circle, s.startAngle, s.sweep);
        } else {
            path.moveTo(s.from);
            path.lineTo(s.to);
        }
        painter->drawPath(path);
    }
    painter->restore();
}

int DriveCellPainter::rowHeight(DriveCellLayout::Kind kind, size_t lineCount, const QFont& tableFont)
{
    Content content;
    content.kind = kind;
    // Empty strings are enough here, since the heights depend on the fonts and the number of
    // lines, not on the text.
    content.lines.resize(lineCount);
    qreal block = geometry(content, QRectF(0, 0, 400, 200), tableFont).blockHeight;
    // A block of 70.2 rounds up to 71 and needs 83; the icon's room wins if it is larger.
    int roomy = static_cast<int>(std::ceil(block)) + 12;
    int iconRoom = DriveCellIcon::kSize + (kind == DriveCellLayout::Kind::DriveList ? 48 : 12);
    return std::max(roomy, iconRoom);
}
