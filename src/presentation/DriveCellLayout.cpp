/*
 * Works out where the parts of a drive row go, and draws nothing itself. layout places icon, text
 * lines and stars around the row's vertical middle; connectorRow reads from the record which tree
 * line a row needs, and connectorSegments turns that into lines and arcs. Both geometry methods
 * start from the same inset frame, which keeps their coordinates in agreement.
 */
#include "DriveCellLayout.h"

#include <numeric>

DriveCellLayout::Geometry DriveCellLayout::layout(Kind kind, const QRectF& frame, const QSizeF& iconSize,
    bool indentIcon, const std::vector<qreal>& lineHeights, const QSizeF& starSize)
{
    const QRectF r = inset(frame);
    const qreal indent = indentIcon ? 50 : 0;
    const qreal middle = r.y() + r.height() / 2;
    Geometry g;
    g.icon = QRectF(QPointF(r.x() + indent, middle - iconSize.height() / 2), iconSize);
    g.textX = g.icon.x() + iconSize.width() + 10;
    // The column ends where the frame does: an indented icon narrows it, so the ellipsis of a
    // long line stays in view.
    g.textWidth = r.width() - iconSize.width() - 10 - indent;

    qreal sum = std::accumulate(lineHeights.begin(), lineHeights.end(), qreal(0));
    // Room beyond the text lines themselves: gaps and margins, and for a found volume the stars as
    // well.
    qreal extra = kind == Kind::DriveList ? 30 : kind == Kind::PartitionList ? 25 : starSize.height() + 25;
    g.blockHeight = static_cast<float>(sum + extra);
    const qreal top = middle - g.blockHeight / 2;
    // Two drive-list lines of 20 and 15 give a block of 65: its top is 32.5 above the middle, the
    // first line starts 27.5 above it and the second 2.5 above it.
    qreal y = kind == Kind::FoundVolume ? top : top + 5;
    for (qreal height : lineHeights) {
        g.lines.emplace_back(g.textX, y, g.textWidth, height);
        y += height + 5;
    }
    // y already stands 5 below the last line here, so the stars need no gap of their own.
    if (kind == Kind::FoundVolume)
        g.stars = QRectF(QPointF(g.textX, y), starSize);
    return g;
}

DriveCellLayout::ConnectorRow DriveCellLayout::connectorRow(const Dict& record, int displayDrvOrVolOrBoth)
{
    // Connectors appear only when the mode is 2; in other modes no row gets one.
    if (displayDrvOrVolOrBoth != 2)
        return ConnectorRow::None;
    if (!record.contains("WhetherVolume"))
        return record.contains("Children Volume Array") ? ConnectorRow::DiskWithVolumes : ConnectorRow::None;
    if (!record.contains("Index of child Volume") || !record.contains("Total Volumes in a disk"))
        return ConnectorRow::None;
    int64_t index = record.int64ForKey("Index of child Volume");
    int64_t total = record.int64ForKey("Total Volumes in a disk");
    // Of 3 volumes, indexes 0 and 1 continue the line downwards and 2 ends it; an index of 3 or
    // more gets no connector. A lone volume is the last one.
    if (index < total - 1)
        return ConnectorRow::Volume;
    return index == total - 1 ? ConnectorRow::LastVolume : ConnectorRow::None;
}

std::vector<DriveCellLayout::Segment> DriveCellLayout::connectorSegments(ConnectorRow row, const QRectF& frame,
    qreal iconWidth)
{
    const QRectF r = inset(frame);
    const qreal c = r.x() + iconWidth / 2;
    const qreal bottom = r.y() + r.height();
    auto line = [](QPointF from, QPointF to) { return Segment{false, from, to}; };
    // The rounded corner from the line down to the branch towards the volume's icon.
    auto corner = [&](qreal m) {
        // The arc's centre is 5 right of the line and 5 above the branch. It starts at the bottom
        // of its circle (270) and turns 90 degrees clockwise to the leftmost point, where it meets
        // the vertical line.
        return Segment{true, QPointF(c + 5, m), QPointF(c, m - 5), QPointF(c + 5, m - 5), 5, 270, -90};
    };
    switch (row) {
    case ConnectorRow::DiskWithVolumes:
        // The stem runs 2 past the inset frame's bottom, towards the first volume's row.
        return {line({r.x(), bottom - 20}, {r.x() + iconWidth, bottom - 20}), line({c, bottom - 20}, {c, bottom + 2})};
    case ConnectorRow::Volume: {
        qreal m = r.y() + r.height() / 2;
        // The vertical line overshoots the inset frame by 1 at both ends to reach towards the
        // neighbouring rows.
        return {line({c, r.y() - 1}, {c, bottom + 1}), corner(m), line({c + 5, m}, {c + 15, m})};
    }
    case ConnectorRow::LastVolume: {
        qreal m = r.y() + r.height() / 2 - 0.5;
        // Here the vertical line stops at m - 5, exactly where the corner begins, so nothing hangs
        // below the last branch.
        return {line({c, r.y() - 1}, {c, m - 5}), corner(m), line({c + 5, m}, {c + 15, m})};
    }
    case ConnectorRow::None:
        break;
    }
    return {};
}

int DriveCellLayout::starIndex(int64_t validity)
{
    // Exclusive upper bounds, one per index: 10 and below (negatives too) give 0, 11 gives 1, 45
    // gives 4, 90 gives 8, and 91 or more falls through to 9.
    static constexpr int64_t below[] = {11, 21, 31, 41, 51, 61, 71, 81, 91};
    for (int i = 0; i < 9; ++i)
        if (validity < below[i])
            return i;
    return 9;
}
