/*
 * Gives a button one child filter that swallows the double-click event, which Qt sends in place of
 * the second press.
 */
#include "IgnoreMultipleClicks.h"

#include <QEvent>

void IgnoreMultipleClicks::install(QObject* button)
{
    if (!button || button->findChild<IgnoreMultipleClicks*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    button->installEventFilter(new IgnoreMultipleClicks(button));
}

bool IgnoreMultipleClicks::eventFilter(QObject*, QEvent* event)
{
    return event->type() == QEvent::MouseButtonDblClick;
}
