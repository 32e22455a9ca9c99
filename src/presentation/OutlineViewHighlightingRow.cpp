/*
 * Turns Qt's enter, leave and move events into a record of the row under the mouse. mouseOverRow_
 * is the row that callers read, while lastOverRow_ remembers which row was last marked, so that it
 * can be redrawn when the mouse leaves it. Both are persistent indexes, which follow their row
 * when the model moves it.
 */
#include "OutlineViewHighlightingRow.h"

#include <QMouseEvent>

OutlineViewHighlightingRow::OutlineViewHighlightingRow(QWidget* parent) : QTreeView(parent)
{
    // Without tracking, Qt sends moves only while a button is held.
    setMouseTracking(true);
}

void OutlineViewHighlightingRow::mouseEntered()
{
    mouseOverView_ = true;
}

void OutlineViewHighlightingRow::mouseMoved(const QPoint& viewportPosition)
{
    // Moves count only between an enter and a leave.
    if (!mouseOverView_)
        return;
    QModelIndex at = indexAt(viewportPosition);
    // Column 0 stands for the row, so crossing columns compares equal and redraws nothing.
    QModelIndex row = at.isValid() ? at.siblingAtColumn(0) : QModelIndex();
    mouseOverRow_ = row;
    if (QModelIndex(lastOverRow_) == row)
        return;
    markRowForRedraw(lastOverRow_);
    lastOverRow_ = row;
    markRowForRedraw(row);
}

void OutlineViewHighlightingRow::mouseExited()
{
    mouseOverView_ = false;
    // Marked before the index is cleared, since its rectangle could not be found afterwards. The
    // drawing itself comes later, when no row is under the mouse any more.
    markRowForRedraw(mouseOverRow_);
    mouseOverRow_ = QPersistentModelIndex();
    lastOverRow_ = QPersistentModelIndex();
}

void OutlineViewHighlightingRow::markRowForRedraw(const QModelIndex& row)
{
    if (!row.isValid())
        return;
    QRect cell = visualRect(row);
    viewport()->update(QRect(0, cell.top(), viewport()->width(), cell.height()));
}

bool OutlineViewHighlightingRow::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Enter)
        mouseEntered();
    else if (event->type() == QEvent::Leave)
        mouseExited();
    // The base class still gets the event, as the enter and leave handling here is only an
    // addition.
    return QTreeView::viewportEvent(event);
}

void OutlineViewHighlightingRow::mouseMoveEvent(QMouseEvent* event)
{
    QTreeView::mouseMoveEvent(event);
    mouseMoved(event->position().toPoint());
}
