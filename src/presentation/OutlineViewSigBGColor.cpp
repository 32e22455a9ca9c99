/*
 * Tests each new model for the row-colour role, then fills coloured rows just before the normal
 * row drawing.
 */
#include "OutlineViewSigBGColor.h"

#include <QPainter>

OutlineViewSigBGColor::OutlineViewSigBGColor(QWidget* parent) : QTreeView(parent)
{
}

void OutlineViewSigBGColor::setModel(QAbstractItemModel* model)
{
    QTreeView::setModel(model);
    delegateRespondsToBackgroundColorForRow_ =
        model && model->roleNames().value(BackgroundColorForRowRole) == kBackgroundColorForRowRoleName;
}

void OutlineViewSigBGColor::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
    const QModelIndex& index) const
{
    if (delegateRespondsToBackgroundColorForRow_) {
        // Column 0 is asked whichever column the index names. The fill must precede the base call,
        // which paints the row's contents on top of it.
        QVariant colour = index.siblingAtColumn(0).data(BackgroundColorForRowRole);
        if (colour.canConvert<QColor>() && colour.value<QColor>().isValid())
            painter->fillRect(option.rect, colour.value<QColor>());
    }
    QTreeView::drawRow(painter, option, index);
}
