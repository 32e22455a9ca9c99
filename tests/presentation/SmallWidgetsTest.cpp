/*
 * Sends synthetic mouse events to two small widgets and counts what gets through. The button gets
 * the same double click before and after the filter is installed, which gives two clicks and then
 * one. The view test checks that a drag ends at the view instead of reaching its parent.
 */
#include "IgnoreMultipleClicks.h"
#include "NoDragMovieView.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class MoveRecorder : public QWidget {
public:
    int moves = 0;

protected:
    void mouseMoveEvent(QMouseEvent*) override { ++moves; }
};

} // namespace

TEST(IgnoreMultipleClicks, ADoubleClickIsOneClick)
{
    QPushButton button(QStringLiteral("Show Deleted"));
    button.resize(120, 30);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    QTest::mouseDClick(button.windowHandle(), Qt::LeftButton, {}, QPoint(60, 15));
    EXPECT_EQ(clicks, 2) << "without the filter the toolkit clicks twice";

    clicks = 0;
    IgnoreMultipleClicks::install(&button);
    QTest::mouseDClick(button.windowHandle(), Qt::LeftButton, {}, QPoint(60, 15));
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2) << "single clicks still count";
}

TEST(NoDragMovieView, NothingCanBeDraggedOut)
{
    EXPECT_EQ(NoDragMovieView::draggingSourceOperationMask(true), Qt::IgnoreAction);
    EXPECT_EQ(NoDragMovieView::draggingSourceOperationMask(false), Qt::IgnoreAction);

    MoveRecorder parent;
    auto* view = new NoDragMovieView(&parent);
    view->resize(100, 80);
    // QApplication hands an ignored mouse move on to the parent widget, and the held left button
    // makes that happen even without mouse tracking, so an ignored drag would raise parent.moves
    // to 1.
    QMouseEvent drag(QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &drag);
    EXPECT_TRUE(drag.isAccepted());
    EXPECT_EQ(parent.moves, 0) << "the drag is not passed on";
}
