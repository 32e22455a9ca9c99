#include "PictureView.h"

#include <QPainter>

PictureView::PictureView(QWidget* parent) : QWidget(parent) {}

void PictureView::setPicture(const QIcon& picture)
{
    picture_ = picture;
    update();
}

void PictureView::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A bitmap only shrinks to fit; an SVG is rendered at the largest size that fits.
    QSize fitted = picture_.actualSize(size());
    QRect target(QPoint(0, 0), fitted);
    target.moveCenter(rect().center());
    painter.drawPixmap(target, picture_.pixmap(fitted, devicePixelRatioF()));
}
