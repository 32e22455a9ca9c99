/*
 * Tests the text for elapsed time and the two displays that renew it each second. The displays
 * sleep on the fake clock, so the test has to see both asleep before it moves the time; a display
 * that came late would count its second from the new time.
 */
#include "AppTest.h"
#include "PTScanProgressScreen.h"
#include "ProgressScreen.h"

#include <QLabel>

#include <cmath>

TEST(ElapsedTimeText, DaysHoursMinutesSeconds)
{
    // For example 3725.4 is 1 hour, 2 minutes and 5 seconds, the fraction being dropped. Negative
    // and NaN intervals read as zero.
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0:00:00:00"}, {59.9, "0:00:00:59"}, {60, "0:00:01:00"}, {61, "0:00:01:01"}, {3599, "0:00:59:59"},
        {3600, "0:01:00:00"}, {3725.4, "0:01:02:05"}, {86399, "0:23:59:59"}, {86400, "1:00:00:00"},
        {2 * 86400 + 30, "2:00:00:30"}, {100 * 3600, "4:04:00:00"}, {-5, "0:00:00:00"}, {NAN, "0:00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Kavro_Recovery_SoftwareAppDelegate::getTimeFormStringForInterval(c.seconds), c.text) << c.seconds;
}

TEST_F(AppTest, ElapsedTimeIsShownEverySecondUntilTheStopFlag)
{
    QLabel* scanField = window->progressScreen()->textFieldScanTimeElapsed;
    QLabel* searchField = window->ptScanProgressScreen()->textFieldScanForVolumesTimeElapsed;
    // The start lies 3725.4 seconds back, so one second later both fields read 0:01:02:06.
    controller->scanStartDate = clock->now() - 3725.4;
    controller->startElapsedTimeThread();
    controller->startElapsedTimeThreadScanForVolumes();
    EXPECT_FALSE(controller->stopElapsedTimeThread());
    ASSERT_TRUE(pumpUntil([&] { return clock->sleepers() == 2; }));
    clock->advance(1.0);
    ASSERT_TRUE(pumpUntil([&] { return scanField->text() == "0:01:02:06" && searchField->text() == "0:01:02:06"; }));

    ASSERT_TRUE(pumpUntil([&] { return clock->sleepers() == 2; }));
    controller->showTree(); // raises the one stop flag of every display
    EXPECT_TRUE(controller->stopElapsedTimeThread());
    clock->advance(1.0);
    ASSERT_TRUE(pumpUntil([&] { return clock->sleepers() == 0; })) << "both displays end";
    // Each display shows the second it woke for, once; the clock moves on only after both have read it.
    ASSERT_TRUE(pumpUntil([&] { return scanField->text() == "0:01:02:07" && searchField->text() == "0:01:02:07"; }));
    // With both threads gone, five more seconds may begin no new sleep and change no text.
    int sleeps = clock->sleeps();
    clock->advance(5.0);
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(clock->sleeps(), sleeps);
    EXPECT_EQ(scanField->text(), QStringLiteral("0:01:02:07")) << "at most one update after the stop";
}
