/*
 * Paints the whole picture first and then covers its right part with the base colour, so the
 * picture keeps its scale while the share grows. The setter only stores the two counts that
 * paintEvent turns into a width.
 */
#include "ColorGradientView.h"

#include <QPainter>

#include <algorithm>

ColorGradientView::ColorGradientView(QWidget* parent) : PictureView(parent) {}

void ColorGradientView::setNumMarkedSig(int32_t marked, int32_t total)
{
    numMarkedSig_ = marked;
    numTotalSig_ = total;
}

float ColorGradientView::uncoveredWidth(float width, int32_t marked, int32_t total)
{
    if (total <= 0 || marked <= 0 || !(width > 0.0f))
        return 0.0f;
    // With width 200 and 50 of 100 marked, the step is 2 and 100 points show. A marked count above
    // the total is held to the full width.
    float step = width / static_cast<float>(total);
    float filled = static_cast<float>(marked) * step;
    return std::min(filled, width);
}

void ColorGradientView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect bounds = rect();
    if (!picture().isNull())
        painter.drawPixmap(bounds, picture().pixmap(size(), devicePixelRatioF()));
    float filled = uncoveredWidth(static_cast<float>(bounds.width()), numMarkedSig_, numTotalSig_);
    QRectF covered(bounds.x() + filled, bounds.y(), bounds.width() - filled, bounds.height());
    painter.fillRect(covered, palette().color(QPalette::Base));
    // The frame shows the gauge's length while little of it is uncovered.
    painter.setPen(palette().color(QPalette::Mid));
    // The half-pixel inset keeps a one-pixel frame inside the widget on all sides.
    painter.drawRect(QRectF(bounds).adjusted(0.5, 0.5, -0.5, -0.5));
}
