#pragma once

#include <QAbstractButton>
#include <QIcon>

#include <cstdint>

// A picture button that shows a hover picture while the mouse is over it and tells the
// controller (HoverButtonTarget) by the screen group of its buttonID: 1 to 3 the main screen,
// 4 to 6 "Recover Files", 7 to 9 "Recover Photos", 10 to 12 "Recover Partitions"; other
// identifiers tell nobody. The picture shown is the button's icon, drawn over the whole
// button with no highlight when pressed. Main thread only.
class HoverButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit HoverButton(QWidget* parent = nullptr);

    int32_t buttonID() const { return buttonID_; }
    void setButtonID(int32_t buttonID) { buttonID_ = buttonID; }

    // Store a picture pair and clear hovering; neither changes the picture shown.
    void setImageNormal(const QIcon& normal, const QIcon& hover);
    void setAlternateImageNormal(const QIcon& normal, const QIcon& hover);

    bool hovering() const { return hovering_; }
    bool resetImageWhenNotHovering() const { return resetImageWhenNotHovering_; }
    // When false, the hover picture stays after the mouse leaves until someone resets it.
    void setResetImageWhenNotHovering(bool reset) { resetImageWhenNotHovering_ = reset; }
    bool alternateImagesState() const { return alternateImagesState_; }

    // The mouse entered or left, as the toolkit reports it or as the button finds it itself.
    void mouseEntered();
    void mouseExited();
    // Looks where the mouse is now and reports an enter or a leave accordingly, so a button
    // that comes to lie under a still mouse shows its hover picture.
    void updateTrackingAreas();

    QSize sizeHint() const override;

public slots:
    // Takes effect at the next enter or leave.
    void setAlternateImagesState(bool state) { alternateImagesState_ = state; }
    // The same as the mouse leaving.
    void resetButton();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void tellGroup() const;

    int32_t buttonID_ = 0;
    QIcon normalImage_;
    QIcon hoverImage_;
    bool hovering_ = false;
    bool resetImageWhenNotHovering_ = false;
    QIcon normalAlternateImage_;
    QIcon hoverAlternateImage_;
    bool alternateImagesState_ = false;
};
