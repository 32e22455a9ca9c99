#pragma once

#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeView>

// A click on the check box of a cell, as the user makes it.
inline void clickCheckBox(QTreeView& view, const QModelIndex& cell)
{
    view.scrollTo(cell);
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = view.visualRect(cell);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    QRect box = view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box.center());
}
