#pragma once

#include "FileIcons.h"

#include <QStyledItemDelegate>

// The "File Types" cell of the catalogue outline: a 16-point icon (a folder for a category,
// the icon of files of the extension for a file type), then the title. The extension itself
// is not drawn. It only paints, in the tree's name cell layout (OutlineCell::iconRect and
// OutlineCell::textRect); a value of another kind draws nothing.
class OutlineCellSig : public QStyledItemDelegate {
    Q_OBJECT

public:
    // The cell's value comes under this role, as an OutlineCellSigValue.
    static constexpr int CellValueRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    mutable FileIcons icons_;
};
