#pragma once

#include <QIcon>
#include <QRectF>
#include <QStyledItemDelegate>

// The "Complete" cell of the tree outline: a status picture, red for "Bad", green for "Good",
// grey otherwise; the text itself, small, where the picture is missing. It only paints.
class OutlineImageCell : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static const QIcon& pictureFor(const QString& text);
    // R is the frame inset by 1 at the left and the right: the picture 15 points into R, its
    // middle at R's vertical middle, at its own size; the fallback text across R, its box
    // the text's height high, centred at 0.7 of R's height.
    static QRectF pictureRect(const QRectF& frame, const QSizeF& pictureSize);
    static QRectF fallbackTextRect(const QRectF& frame, qreal textHeight);
    // Draws the picture so, or the text in its place when the picture is null; the status
    // and star cells share it.
    static void drawPicture(QPainter* painter, const QStyleOptionViewItem& option, const QIcon& picture,
        const QString& fallbackText);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
