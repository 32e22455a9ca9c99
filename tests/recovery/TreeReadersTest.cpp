/*
 * Checks how readers of a tree and a change to it take turns. A reader registers through enter and
 * stays registered until its Reader ends; enterAlone raises the stop for those present and blocks
 * until they are gone. The blocking side therefore runs on a second thread, while the test's own
 * thread ends the readers.
 */
#include "TreeReaders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

TEST(TreeReaders, AChangeWaitsForEveryReaderToEndAndStopsThemFirst)
{
    TreeReaders readers;
    std::atomic<int> woken{0};
    TreeReaders::Reader find = readers.enter([&] { ++woken; });
    TreeReaders::Reader save = readers.enter();
    EXPECT_EQ(readers.count(), 2u);
    EXPECT_FALSE(find.stopRequested());

    std::atomic<bool> changing{false};
    auto change = std::async(std::launch::async, [&] {
        TreeReaders::Reader alone = readers.enterAlone();
        changing = true;
        return readers.count();
    });
    // The stop is raised before the reader's wake-up runs, on the changing thread.
    while (!find.stopRequested() || !save.stopRequested() || woken == 0)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(woken, 1) << "the stop is passed on once";
    find.end();
    std::this_thread::sleep_for(20ms);
    // One of the two readers has ended by now, which must not be enough to let the change begin.
    EXPECT_FALSE(changing) << "the saving still reads";
    save = TreeReaders::Reader(); // ends it
    EXPECT_EQ(change.get(), 1u) << "the change alone";
    EXPECT_EQ(readers.count(), 0u);
}

TEST(TreeReaders, AReaderThatJoinsDuringAChangeIsStoppedAtOnceAndAChangeWaitsForIt)
{
    TreeReaders readers;
    std::promise<void> release;
    std::promise<void> holding;
    std::thread changer([&] {
        TreeReaders::Reader alone = readers.enterAlone();
        holding.set_value();
        release.get_future().wait();
    });
    // Makes sure the change is under way before the late reader joins; that reader is let in, but
    // with its stop already raised.
    holding.get_future().wait();
    TreeReaders::Reader late = readers.enter();
    EXPECT_TRUE(late.stopRequested());
    release.set_value();
    changer.join();

    // A second change waits for the late reader too.
    auto second = std::async(std::launch::async, [&] { return readers.enterAlone().active(); });
    EXPECT_EQ(second.wait_for(20ms), std::future_status::timeout);
    late.end();
    EXPECT_TRUE(second.get());
}

TEST(TreeReaders, OneChangeAtATime)
{
    TreeReaders readers;
    std::optional<TreeReaders::Reader> first{readers.enterAlone()};
    auto second = std::async(std::launch::async, [&] { return readers.enterAlone().active(); });
    // The timeout is the expected outcome: the second change is still blocked by the first.
    EXPECT_EQ(second.wait_for(20ms), std::future_status::timeout);
    first.reset();
    EXPECT_TRUE(second.get());
}

TEST(TreeReaders, StopAllAsksWithoutWaitingAndARegistrationOutlivesItsOwner)
{
    // Declared outside the block so that it outlives the TreeReaders it registered with.
    TreeReaders::Reader reader;
    {
        TreeReaders readers;
        reader = readers.enter();
        readers.stopAll();
        EXPECT_TRUE(reader.stopRequested());
        EXPECT_EQ(readers.count(), 1u);
    }
    reader.end();
    // Ending an already ended reader must have no effect.
    reader.end();
    EXPECT_FALSE(reader.active());
}
