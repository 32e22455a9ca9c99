/*
 * Checks on which thread work handed to performOnMainThread runs and when the call returns. The
 * test's own thread plays the main thread through a PumpedDispatcher: a worker posts work, and the
 * test thread pumps until an atomic flag shows that it ran. The last test takes the same route
 * through ControllerServices::perform to a recording controller.
 */
#include "ControllerServices.h"
#include "MainThreadDispatcher.h"
#include "PumpedDispatcher.h"
#include "RecordingController.h"
#include "StartThread.h"

#include <gtest/gtest.h>

#include <atomic>

TEST(MainThreadDispatcher, RunsInlineOnTheMainThreadAndWithoutDispatcher)
{
    int runs = 0;
    performOnMainThread([&] { ++runs; }, false);
    EXPECT_EQ(runs, 1);
    PumpedDispatcher main;
    performOnMainThread([&] { ++runs; }, true);
    performOnMainThread([&] { ++runs; }, false);
    EXPECT_EQ(runs, 3);
    // The calls ran inline, so nothing is left in the queue.
    EXPECT_EQ(main.pump(), 0);
}

TEST(MainThreadDispatcher, WorkerWaitsUntilTheMainThreadHasRunIt)
{
    PumpedDispatcher main;
    std::atomic<bool> ranOnMain{false}, waited{false}, posted{false}, ranLater{false};
    StartThread([&] {
        performOnMainThread([&] { ranOnMain = main.isMainThread(); }, true);
        waited = ranOnMain.load();
        performOnMainThread([&] { ranLater = true; }, false);
        posted = true;
    });
    // Pumping is what lets the worker go on; a plain wait here would leave both threads waiting
    // for each other.
    ASSERT_TRUE(main.pumpUntil([&] { return waited.load(); })) << "the waiting call returns after it ran";
    ASSERT_TRUE(main.pumpUntil([&] { return posted && ranLater; }));
}

TEST(ControllerServices, PerformReachesTheControllerOnTheMainThreadOrNothing)
{
    // Without a controller the work is dropped, even when asked to wait.
    ControllerServices::perform([](ControllerServices&) { FAIL() << "no controller"; }, true);
    PumpedDispatcher main;
    RecordingController controller;
    std::atomic<bool> done{false};
    StartThread([&] {
        ControllerServices::perform([](ControllerServices& c) { c.rawScanCompleted(); }, true);
        done = true;
    });
    ASSERT_TRUE(main.pumpUntil([&] { return done.load(); }));
    EXPECT_EQ(controller.callNames(), std::vector<std::string>{"rawScanCompleted"});
}
