/*
 * Maps a double minimum, maximum and value onto the integer range of QProgressBar. The setters of
 * mode, animation and numbers store one field and call refresh, which works out the bar from all
 * of them, so they may come in any order.
 */
#include "ProgressIndicator.h"

#include <cmath>

namespace {
constexpr int kSteps = 10000;
}

ProgressIndicator::ProgressIndicator(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(false);
    refresh();
}

void ProgressIndicator::setIndeterminate(bool indeterminate)
{
    indeterminate_ = indeterminate;
    refresh();
}

void ProgressIndicator::startAnimation()
{
    animating_ = true;
    refresh();
}

void ProgressIndicator::stopAnimation()
{
    animating_ = false;
    refresh();
}

void ProgressIndicator::setMinValue(double v)
{
    min_ = v;
    refresh();
}

void ProgressIndicator::setMaxValue(double v)
{
    max_ = v;
    refresh();
}

void ProgressIndicator::setDoubleValue(double v)
{
    value_ = v;
    refresh();
}

void ProgressIndicator::incrementBy(double delta)
{
    value_ += delta;
    refresh();
}

void ProgressIndicator::setDisplayedWhenStopped(bool displayed)
{
    displayedWhenStopped_ = displayed;
    update();
}

void ProgressIndicator::paintEvent(QPaintEvent* event)
{
    if (indeterminate_ && !animating_ && !displayedWhenStopped_)
        return;
    QProgressBar::paintEvent(event);
}

void ProgressIndicator::refresh()
{
    if (indeterminate_) {
        // A range of 0 to 0 is the toolkit's busy bar.
        setRange(0, animating_ ? 0 : 1);
        setValue(0);
        return;
    }
    double fraction = max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0;
    // Written as a negation so that NaN, which fails every comparison, becomes 0 like a value
    // below the minimum.
    if (!(fraction > 0.0))
        fraction = 0.0;
    setRange(0, kSteps);
    // Over 0 to 100, a value of 12.5 gives 0.125 and step 1250; fmin holds larger values at 10000.
    setValue(static_cast<int>(std::lround(std::fmin(fraction, 1.0) * kSteps)));
}
