#pragma once

#include "FileIcons.h"

#include <QRectF>
#include <QStyledItemDelegate>

struct OutlineCellValue;

// The "Files" cell of the tree outline: the entry's 16-point type icon (with the deleted mark
// drawn into it), then its name. It only paints; where things go is worked out by the pure
// functions below, in the outline's coordinates (y grows downward).
class OutlineCell : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The name as drawn: every "\r" shown as "_", and "[%d]" of the count right after it
    // when the count is shown.
    static QString displayText(const OutlineCellValue& value);
    // R is the cell's frame inset by 10 at the left and the right. The icon at R's left, its
    // middle at R's vertical middle; the text after the icon and 10 more, its box the text's
    // height + 5 (single precision) high, centred at 0.7 of R's height.
    static QRectF iconRect(const QRectF& frame, const QSizeF& iconSize);
    static QRectF textRect(const QRectF& frame, qreal iconWidth, qreal textHeight);
    // A cell as large as its text (textSize) with the icon and the insets beside it.
    static QSize sizeFor(const QSize& textSize);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    mutable FileIcons icons_;
};
