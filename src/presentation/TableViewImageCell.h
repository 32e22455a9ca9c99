#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

// A validity percentage drawn as a star rating, placed as the status cell places its
// picture; the number itself where the picture is missing. It only paints.
class TableViewImageCell : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Half a star below 11, one below 21, and so on in steps of 10; five from 91 up.
    static const QIcon& pictureFor(int32_t validity);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
