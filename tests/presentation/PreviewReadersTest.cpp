// One preview reader at a time: a new preview stops the running one and begins after it, a
// third while two are under way is ignored, and nobody waits on the main thread.
#include "PreviewReaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The main thread's queue, pumped by the test; and gates that hold a reader's work.
class Readers : public ::testing::Test {
protected:
    // Stands in for the main thread: a reader may call this from its own thread, and the function
    // then waits in the queue until the test pumps it. Nothing posted runs by itself, so the test
    // decides when an end is handled.
    PreviewReaders::Post post()
    {
        return [this](std::function<void()> fn) {
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(std::move(fn));
            posted.notify_all();
        };
    }
    // Runs what was posted, waiting up to a few seconds for the first.
    bool pumpOne()
    {
        std::function<void()> fn;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The condition is tested before sleeping, so a function posted earlier is found
            // although its notification has passed. A time-out returns false, which fails the
            // caller's ASSERT_TRUE instead of hanging the test.
            if (!posted.wait_for(lock, 10s, [&] { return !queue.empty(); }))
                return false;
            fn = std::move(queue.front());
            queue.pop_front();
        }
        // Runs with the mutex released: it may begin the next preview, and both the gated work and
        // post() lock the same mutex.
        fn();
        return true;
    }
    // A work that waits for its gate, counting how many works run at once.
    PreviewReaders::Work gated(const std::string& name)
    {
        return [this, name](const std::atomic<bool>& stop) {
            int now = ++running;
            // The count includes this work, so a maximum above 1 means that two works overlapped.
            maxRunning = std::max(maxRunning.load(), now);
            {
                std::unique_lock<std::mutex> lock(mutex);
                // The work does not leave early on a stop. It holds until its gate opens and only
                // then reads the flag, so sawStop records what the reader had been told by that
                // time.
                gate.wait(lock, [&] { return opened.count(name) != 0; });
                sawStop[name] = stop.load();
            }
            --running;
            // The returned function is the reader's result. A name reaches shown only if
            // PreviewReaders runs that function, so a dropped result leaves no trace there.
            return std::function<void()>([this, name] { shown.push_back(name); });
        };
    }
    void open(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Names stay in the set, so a gate opened before its work reaches the wait lets the work
        // straight through.
        opened.insert(name);
        gate.notify_all();
    }
    // Makes what request() takes: when the preview's turn comes it notes the name and hands a
    // gated work to run(). The readers are held by reference and must still exist when it is
    // called.
    std::function<void()> begin(PreviewReaders& readers, const std::string& name)
    {
        return [this, &readers, name] {
            begun.push_back(name);
            readers.run(gated(name));
        };
    }

    std::mutex mutex;
    std::condition_variable posted, gate;
    std::deque<std::function<void()>> queue;
    std::set<std::string> opened;
    std::map<std::string, bool> sawStop;
    std::atomic<int> running{0}, maxRunning{0};
    std::vector<std::string> begun, shown;
};

TEST_F(Readers, ASecondStopsTheFirstAndBeginsAfterItAThirdIsIgnored)
{
    PreviewReaders readers(post());
    EXPECT_EQ(readers.numPreviewAttempts(), 0);
    // With nothing under way, the begin is called inside request() itself, so the name is already
    // in begun on the next line.
    EXPECT_TRUE(readers.request(begin(readers, "first")));
    EXPECT_EQ(begun, std::vector<std::string>{"first"});
    EXPECT_EQ(readers.numPreviewAttempts(), 1);
    EXPECT_FALSE(readers.stopRequested());

    EXPECT_TRUE(readers.request(begin(readers, "second")));
    EXPECT_TRUE(readers.stopRequested()) << "the running reader is asked to stop";
    // The count covers the running preview and the waiting one, and two is the most it takes.
    EXPECT_EQ(readers.numPreviewAttempts(), 2);
    EXPECT_FALSE(readers.request(begin(readers, "third")));
    EXPECT_EQ(readers.numPreviewAttempts(), 2);
    EXPECT_EQ(begun, std::vector<std::string>{"first"}) << "the second waits for the first";

    open("first");
    // This one pump handles the first reader's end: its result is dropped, the waiting preview
    // begins, and the count goes from 2 to 1. The stop request belonged to the first reader and
    // must not carry over to the second.
    ASSERT_TRUE(pumpOne());
    EXPECT_TRUE(sawStop["first"]);
    EXPECT_TRUE(shown.empty()) << "a stopped reader's result is dropped";
    EXPECT_EQ(begun, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(readers.numPreviewAttempts(), 1);
    EXPECT_FALSE(readers.stopRequested());

    open("second");
    ASSERT_TRUE(pumpOne());
    EXPECT_FALSE(sawStop["second"]);
    EXPECT_EQ(shown, std::vector<std::string>{"second"});
    EXPECT_EQ(readers.numPreviewAttempts(), 0);
    EXPECT_EQ(maxRunning, 1) << "one reader at a time";

    EXPECT_TRUE(readers.request(begin(readers, "third"))) << "once the two are done, a preview begins at once";
    open("third");
    ASSERT_TRUE(pumpOne());
    EXPECT_EQ(shown, (std::vector<std::string>{"second", "third"}));
}

TEST_F(Readers, ABeginWithoutAReaderEndsItsPreviewAtOnce)
{
    PreviewReaders readers(post());
    int folders = 0;
    // This begin never calls run(), so no end will be posted for it; the count must be back at 0
    // when request() returns.
    EXPECT_TRUE(readers.request([&] { ++folders; }));
    EXPECT_EQ(folders, 1);
    EXPECT_EQ(readers.numPreviewAttempts(), 0);

    EXPECT_TRUE(readers.request(begin(readers, "file")));
    EXPECT_TRUE(readers.request([&] { ++folders; }));
    open("file");
    // A single pump takes the count from 2 to 0: the reader ends, and the waiting begin starts no
    // reader of its own.
    ASSERT_TRUE(pumpOne());
    EXPECT_EQ(folders, 2) << "the waiting preview began once the reader ended";
    EXPECT_EQ(readers.numPreviewAttempts(), 0);
}

TEST_F(Readers, StopDropsTheWaitingPreviewAndTheRunningResult)
{
    PreviewReaders readers(post());
    readers.request(begin(readers, "first"));
    readers.request(begin(readers, "second"));
    readers.stop();
    EXPECT_EQ(readers.numPreviewAttempts(), 1) << "the stopped reader is under way until it ends";
    open("first");
    ASSERT_TRUE(pumpOne());
    EXPECT_EQ(begun, std::vector<std::string>{"first"});
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(readers.numPreviewAttempts(), 0);
}

// The tree's owner holds the registration while the work runs, and its stop stops the reader.
TEST_F(Readers, EachReaderIsRegisteredWhileItsWorkRuns)
{
    std::vector<std::function<void()>> stops;
    // Watches the registration without keeping it alive, so expired() tells when PreviewReaders
    // has let go of the only lasting reference.
    std::weak_ptr<void> held;
    // The second argument is called as a reader starts. It receives the function that stops the
    // reader and returns an owner pointer, kept for as long as the work runs.
    PreviewReaders readers(post(), [&](std::function<void()> stop) {
        stops.push_back(std::move(stop));
        auto registration = std::make_shared<int>(0);
        held = registration;
        return std::shared_ptr<void>(registration);
    });
    readers.request(begin(readers, "first"));
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_FALSE(held.expired()) << "registered while the work runs";
    std::thread owner([&] { stops[0](); }); // the tree's owner, before it frees the tree
    owner.join();
    EXPECT_TRUE(readers.stopRequested());
    open("first");
    ASSERT_TRUE(pumpOne());
    EXPECT_TRUE(held.expired()) << "released before the end is handed over";
    EXPECT_TRUE(sawStop["first"]);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(readers.numPreviewAttempts(), 0);
}

TEST_F(Readers, AResultPostedAfterTheReadersWentIsDropped)
{
    auto readers = std::make_unique<PreviewReaders>(post());
    readers->request(begin(*readers, "first"));
    // The work is still held at its gate here, so the destructor must ask it to stop without
    // waiting for it; a join would hang, as the gate opens only on the next line.
    readers.reset();
    open("first");
    // The end is still posted after the readers are gone, and running it must neither touch them
    // nor show the result.
    ASSERT_TRUE(pumpOne());
    EXPECT_TRUE(sawStop["first"]);
    EXPECT_TRUE(shown.empty());
}

} // namespace
