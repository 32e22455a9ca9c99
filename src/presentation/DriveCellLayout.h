#pragma once

#include "Dict.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <vector>

// Where the drive-list, partition-list and found-volume cells draw: the icon, the text
// lines, the validity stars and the connector lines that hang volumes under their disk.
// Pure arithmetic over the frame the table gives (y grows downward); any thread.
class DriveCellLayout {
public:
    enum class Kind { DriveList, PartitionList, FoundVolume };

    struct Geometry {
        QRectF icon;
        qreal textX = 0;
        qreal textWidth = 0; // the width lines are cut to
        std::vector<QRectF> lines;
        QRectF stars;       // found-volume cells only
        qreal blockHeight = 0;
    };

    // lineHeights: each line's height as its font measures it, top to bottom. indentIcon:
    // volume rows of the drive list, whose icon stands 50 further right.
    static Geometry layout(Kind kind, const QRectF& frame, const QSizeF& iconSize, bool indentIcon,
        const std::vector<qreal>& lineHeights, const QSizeF& starSize = {});

    // What a drive-list row draws of the connectors (display mode 2 only).
    enum class ConnectorRow { None, DiskWithVolumes, Volume, LastVolume };
    static ConnectorRow connectorRow(const Dict& record, int displayDrvOrVolOrBoth);

    // A straight segment from one point to another, or a quarter circle of radius around
    // center from one point to another, drawn from startAngle through sweep (degrees, counter-
    // clockwise as seen on screen, 0 at three o'clock).
    struct Segment {
        bool arc = false;
        QPointF from;
        QPointF to;
        QPointF center = {};
        qreal radius = 0;
        qreal startAngle = 0;
        qreal sweep = 0;
        bool operator==(const Segment&) const = default;
    };
    static std::vector<Segment> connectorSegments(ConnectorRow row, const QRectF& frame, qreal iconWidth);

    // The star picture for a validity percentage: 0 half a star (below 11), 1 one star (below
    // 21), ... 8 four and a half (below 91), 9 five stars.
    static int starIndex(int64_t validity);

    // The frame less 10 at the left and at the right.
    static QRectF inset(const QRectF& frame) { return frame.adjusted(10, 0, -10, 0); }
};
