/*
 * Keeps the button's icon in step with the mouse. Toolkit events and the button's own position
 * check both end in mouseEntered or mouseExited, which update the hovering flag and pick a picture
 * from the normal or alternate pair. Entering also notifies the controller, while leaving does
 * not.
 */
#include "HoverButton.h"

#include "ControllerServices.h"
#include "HoverButtonTarget.h"

#include <QCursor>
#include <QPainter>
#include <QStyleOptionFocusRect>

HoverButton::HoverButton(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Reached by the keyboard only, so a click draws no focus frame over the picture.
    setFocusPolicy(Qt::TabFocus);
}

void HoverButton::setImageNormal(const QIcon& normal, const QIcon& hover)
{
    normalImage_ = normal;
    hoverImage_ = hover;
    hovering_ = false;
}

void HoverButton::setAlternateImageNormal(const QIcon& normal, const QIcon& hover)
{
    normalAlternateImage_ = normal;
    hoverAlternateImage_ = hover;
    hovering_ = false;
}

void HoverButton::mouseEntered()
{
    // Set before the controller is told, so a target that asks hovering() during the call gets
    // true.
    hovering_ = true;
    setIcon(alternateImagesState_ ? hoverAlternateImage_ : hoverImage_);
    tellGroup();
}

void HoverButton::mouseExited()
{
    hovering_ = false;
    // With the flag off, as it is by default, only hovering_ is cleared and the picture stays,
    // also when called through resetButton.
    if (resetImageWhenNotHovering_)
        setIcon(alternateImagesState_ ? normalAlternateImage_ : normalImage_);
}

void HoverButton::resetButton()
{
    mouseExited();
}

void HoverButton::tellGroup() const
{
    // The cast gives null both when there is no controller and when it does not implement the
    // interface.
    auto* target = dynamic_cast<HoverButtonTarget*>(appController.load());
    if (!target)
        return;
    // ID 5 falls in the second group; the default 0 and anything above 12 match none. Each group
    // gets its change call before its reset call.
    if (buttonID_ >= 1 && buttonID_ <= 3) {
        target->changeMainScreenImages();
        target->resetMainScreenImages();
    } else if (buttonID_ >= 4 && buttonID_ <= 6) {
        target->changeRecoverFilesTabImages();
        target->resetRecoverFilesTabImages();
    } else if (buttonID_ >= 7 && buttonID_ <= 9) {
        target->changeRecoverPhotosTabImages();
        target->resetRecoverPhotosTabImages();
    } else if (buttonID_ >= 10 && buttonID_ <= 12) {
        target->changeRecoverPartitionsTabImages();
        target->resetRecoverPartitionsTabImages();
    }
}

void HoverButton::updateTrackingAreas()
{
    // The cursor position is global, so it is mapped into the button's coordinates before the
    // test. A button already hovered reports the enter again.
    if (rect().contains(mapFromGlobal(QCursor::pos())))
        mouseEntered();
    else
        mouseExited();
}

QSize HoverButton::sizeHint() const
{
    QSize natural = icon().actualSize(QSize(400, 400));
    // An icon without a valid size, such as one not yet set, gets 32 by 32.
    return natural.isValid() ? natural : QSize(32, 32);
}

void HoverButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    icon().paint(&painter, rect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

// The toolkit also reports an enter when a widget appears under the mouse, which the
// button's own check has already found.
void HoverButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    if (!hovering_)
        mouseEntered();
}

void HoverButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    // Skips the exit when the button's own check has already handled it.
    if (hovering_)
        mouseExited();
}

void HoverButton::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    updateTrackingAreas();
}

void HoverButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // A hidden button is not checked; showEvent does that once it appears.
    if (isVisible())
        updateTrackingAreas();
}
