#pragma once

#include "DriveCellLayout.h"

#include <QFont>
#include <QIcon>
#include <QString>

#include <string>
#include <vector>

class QPainter;
class QStyleOptionViewItem;

// Draws one row of the drive-list, partition-list or found-volume table, as the three cells
// describe it: the icon, the stars, then the text lines, then the connector lines. Main
// thread only.
class DriveCellPainter {
public:
    struct Content {
        DriveCellLayout::Kind kind = DriveCellLayout::Kind::DriveList;
        QIcon icon;
        bool indentIcon = false;
        std::vector<std::string> lines; // the title first
        QIcon stars;                    // found volumes only
        DriveCellLayout::ConnectorRow connectors = DriveCellLayout::ConnectorRow::None;
    };

    // Bold, 14 points for the title and 11 for the other lines, in the table's family.
    static QFont titleFont(const QFont& tableFont);
    static QFont lineFont(const QFont& tableFont);
    static std::vector<qreal> lineHeights(const QFont& tableFont, size_t lineCount);
    // The line as drawn in a column of that width: cut with an ellipsis at its end.
    static QString elided(const std::string& line, const QFont& font, qreal width);

    static DriveCellLayout::Geometry geometry(const Content& content, const QRectF& frame, const QFont& tableFont);
    static void paint(QPainter* painter, const QStyleOptionViewItem& option, const Content& content);
    // The row height that holds the block with some air, and in the drive list the disk's
    // connector stub below its icon.
    static int rowHeight(DriveCellLayout::Kind kind, size_t lineCount, const QFont& tableFont);

    static constexpr QSizeF kStarSize{80, 16}; // the star pictures' own size
};
