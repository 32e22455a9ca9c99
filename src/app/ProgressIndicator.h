#pragma once

#include <QProgressBar>

// A bar that is either indeterminate (busy only while its animation runs) or determinate
// over double minimum, maximum and value, as the worker commands and progress records set it.
// A new indicator is indeterminate and still, over 0 to 100. A busy indicator that is not
// displayed when stopped keeps its place but draws nothing until it animates.
class ProgressIndicator : public QProgressBar {
    Q_OBJECT
    Q_PROPERTY(bool displayedWhenStopped READ displayedWhenStopped WRITE setDisplayedWhenStopped)

public:
    explicit ProgressIndicator(QWidget* parent = nullptr);

    void setIndeterminate(bool indeterminate);
    bool isIndeterminate() const { return indeterminate_; }
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return animating_; }

    void setMinValue(double v);
    void setMaxValue(double v);
    void setDoubleValue(double v);
    void incrementBy(double delta);
    double minValue() const { return min_; }
    double maxValue() const { return max_; }
    double doubleValue() const { return value_; }

    bool displayedWhenStopped() const { return displayedWhenStopped_; }
    void setDisplayedWhenStopped(bool displayed);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    bool indeterminate_ = true;
    bool animating_ = false;
    bool displayedWhenStopped_ = true;
    double min_ = 0;
    double max_ = 100;
    double value_ = 0;
};
