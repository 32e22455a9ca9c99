/*
 * Drives a HoverButton through entering, leaving, resetting and changing pictures, and checks both
 * the icon it shows and the calls it makes on the controller. The fixture gives it a grey normal
 * icon, a blue hover icon and a target whose hoverCalls list collects the group calls in order.
 * The button ID decides which calls come; the hover state, the alternate state and the reset flag
 * decide which icon is up. Two cases go through Qt instead of calling mouseEntered directly, one
 * with sent events and one with a real window and cursor.
 */
#include "HoverButton.h"
#include "HoverButtonTarget.h"
#include "RecordingController.h"
#include "RecordingHoverCalls.h"

#include <QCursor>
#include <QEnterEvent>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The controller the buttons tell, as appController while it lives.
class ControllerWithPictureButtons : public RecordingController, public HoverButtonTarget {};
using HoverTarget = RecordingHoverCalls<ControllerWithPictureButtons>;

// Each call fills a new pixmap, so every icon made here has its own cacheKey, while copies of an
// icon keep its key. The comparisons with shown() rest on that.
QIcon solid(Qt::GlobalColor color)
{
    QPixmap pixmap(8, 8);
    pixmap.fill(color);
    return QIcon(pixmap);
}

class HoverButtonTest : public ::testing::Test {
protected:
    // setImageNormal stores the pair without showing anything, so setIcon is needed to start with
    // the normal icon up.
    HoverButtonTest()
    {
        button.setImageNormal(normal, hover);
        button.setIcon(normal);
    }
    qint64 shown() const { return button.icon().cacheKey(); }

    // Declared before button, so it is there when the button is made and is destroyed after it.
    HoverTarget target;
    QIcon normal = solid(Qt::gray), hover = solid(Qt::blue);
    QIcon normalAlternate = solid(Qt::darkGreen), hoverAlternate = solid(Qt::green);
    HoverButton button;
};

// calls holds the expected names in order; an empty list means the ID belongs to no group.
struct GroupCase {
    int32_t buttonID;
    std::vector<std::string> calls;
};

class HoverButtonGroups : public HoverButtonTest, public ::testing::WithParamInterface<GroupCase> {};

} // namespace

TEST_P(HoverButtonGroups, EnteringTellsTheGroupChangeThenReset)
{
    button.setButtonID(GetParam().buttonID);
    button.mouseEntered();
    EXPECT_EQ(target.hoverCalls, GetParam().calls);
    // Cleared so that the last check sees only what leaving and resetting add.
    target.hoverCalls.clear();
    button.mouseExited();
    button.resetButton();
    EXPECT_TRUE(target.hoverCalls.empty()) << "leaving tells nobody";
}

// The table holds the first and last ID of each group of three (1-3, 4-6, 7-9, 10-12) and IDs
// outside them. Test names may not contain a minus sign, so the name uses the ID plus one: ID -1,
// at index 11, becomes "id11_0".
INSTANTIATE_TEST_SUITE_P(Table, HoverButtonGroups,
    ::testing::Values(GroupCase{0, {}}, GroupCase{1, {"changeMainScreenImages", "resetMainScreenImages"}},
        GroupCase{3, {"changeMainScreenImages", "resetMainScreenImages"}},
        GroupCase{4, {"changeRecoverFilesTabImages", "resetRecoverFilesTabImages"}},
        GroupCase{6, {"changeRecoverFilesTabImages", "resetRecoverFilesTabImages"}},
        GroupCase{7, {"changeRecoverPhotosTabImages", "resetRecoverPhotosTabImages"}},
        GroupCase{9, {"changeRecoverPhotosTabImages", "resetRecoverPhotosTabImages"}},
        GroupCase{10, {"changeRecoverPartitionsTabImages", "resetRecoverPartitionsTabImages"}},
        GroupCase{12, {"changeRecoverPartitionsTabImages", "resetRecoverPartitionsTabImages"}},
        GroupCase{13, {}}, GroupCase{19, {}}, GroupCase{-1, {}}),
    [](const auto& info) { return "id" + std::to_string(info.index) + "_" + std::to_string(info.param.buttonID + 1); });

TEST_F(HoverButtonTest, TheResetFlagDecidesWhetherLeavingPutsTheNormalPictureBack)
{
    EXPECT_FALSE(button.resetImageWhenNotHovering()) << "a button's default";
    button.mouseEntered();
    EXPECT_TRUE(button.hovering());
    EXPECT_EQ(shown(), hover.cacheKey());
    button.mouseExited();
    EXPECT_FALSE(button.hovering());
    EXPECT_EQ(shown(), hover.cacheKey()) << "stays until someone resets it";

    button.setResetImageWhenNotHovering(true);
    button.mouseEntered();
    button.mouseExited();
    EXPECT_EQ(shown(), normal.cacheKey());
    // Entering again gives resetButton a hover state to clear and a blue icon to replace; right
    // after mouseExited it would have had nothing to change.
    button.mouseEntered();
    button.resetButton();
    EXPECT_FALSE(button.hovering());
    EXPECT_EQ(shown(), normal.cacheKey()) << "resetButton is the same as leaving";
}

TEST_F(HoverButtonTest, TheAlternatePairTakesEffectAtTheNextEnterOrLeave)
{
    button.setResetImageWhenNotHovering(true);
    button.setAlternateImageNormal(normalAlternate, hoverAlternate);
    button.setAlternateImagesState(true);
    // Neither setter touches the visible icon: the grey one stays up until the next enter or
    // leave.
    EXPECT_EQ(shown(), normal.cacheKey());
    button.mouseEntered();
    EXPECT_EQ(shown(), hoverAlternate.cacheKey());
    button.mouseExited();
    EXPECT_EQ(shown(), normalAlternate.cacheKey());
    // The dark green icon is still up after this call; the next enter chooses from the normal pair
    // again.
    button.setAlternateImagesState(false);
    button.mouseEntered();
    EXPECT_EQ(shown(), hover.cacheKey());
}

// The alternate state does not fall back to the normal pair when its own icons were never set:
// entering and leaving both put up a null icon.
TEST_F(HoverButtonTest, AnAlternateStateWithoutAlternatePicturesShowsNoPicture)
{
    button.setResetImageWhenNotHovering(true);
    button.setAlternateImagesState(true);
    button.mouseEntered();
    EXPECT_TRUE(button.icon().isNull());
    button.mouseExited();
    EXPECT_TRUE(button.icon().isNull());
}

// hovering turns false without a leave, and the blue icon of the old pair stays up. A caller who
// wants the new normal picture at once has to call setIcon too, as the fixture does.
TEST_F(HoverButtonTest, NewPicturesClearHoveringAndChangeNothingShown)
{
    button.mouseEntered();
    button.setImageNormal(normalAlternate, hoverAlternate);
    EXPECT_FALSE(button.hovering());
    EXPECT_EQ(shown(), hover.cacheKey());
}

TEST_F(HoverButtonTest, TheToolkitsEnterAndLeaveEventsReachIt)
{
    button.setButtonID(2);
    button.setResetImageWhenNotHovering(true);
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    // sendEvent delivers before it returns, so the checks need no event loop.
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.hovering());
    // ID 2 lies inside the first group, so one enter gives two calls, the change and the reset.
    EXPECT_EQ(target.hoverCalls.size(), 2u);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.hovering());
    EXPECT_EQ(shown(), normal.cacheKey());
}

TEST_F(HoverButtonTest, AButtonShownUnderAStillMouseReportsAnEnter)
{
    QWidget window;
    window.resize(200, 100);
    button.setParent(&window);
    button.setGeometry(20, 20, 60, 40);
    button.setButtonID(1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Point (10, 10) of the button is (30, 30) in the window.
    QCursor::setPos(button.mapToGlobal(QPoint(10, 10)));
    if (!button.rect().contains(button.mapFromGlobal(QCursor::pos())))
        GTEST_SKIP() << "this platform does not move the cursor";
    // Showing the window or moving the cursor may already have reported an enter; only calls
    // caused by hide and show should count.
    target.hoverCalls.clear();
    button.hide();
    button.show();
    EXPECT_TRUE(button.hovering()) << "shown under the mouse, no movement";
    EXPECT_EQ(target.hoverCalls, (std::vector<std::string>{"changeMainScreenImages", "resetMainScreenImages"}));

    button.setResetImageWhenNotHovering(true);
    // The button now starts at x 120 while the cursor stays at x 30 of the window. The test itself
    // sends no leave event.
    button.move(120, 20);
    // 61 instead of 60 makes this a real change of size; Qt sends no resize event for an unchanged
    // one.
    button.resize(61, 40);
    EXPECT_FALSE(button.hovering()) << "moved away from the mouse";
    EXPECT_EQ(shown(), normal.cacheKey());
    // A QWidget deletes the children it still has, and button is a member of the fixture, so it is
    // detached before window is destroyed.
    button.setParent(nullptr);
}

TEST(HoverButtonWithoutTarget, EnteringTellsNobody)
{
    // appController is global, so it is put back for the tests that run later. ID 1 does belong to
    // a group, which leaves the null controller as the one reason for making no call; the hover
    // state must change all the same.
    ControllerServices* saved = appController;
    appController = nullptr;
    HoverButton button;
    button.setButtonID(1);
    button.mouseEntered();
    EXPECT_TRUE(button.hovering());
    appController = saved;
}
