/*
 * Refuses drags twice: the operation mask offers no action, and mouse moves are accepted without
 * reaching the base class.
 */
#include "NoDragMovieView.h"

#include <QMouseEvent>

NoDragMovieView::NoDragMovieView(QWidget* parent) : QVideoWidget(parent) {}

Qt::DropActions NoDragMovieView::draggingSourceOperationMask(bool)
{
    return Qt::IgnoreAction;
}

void NoDragMovieView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}
