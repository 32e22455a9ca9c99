/*
 * Tests the one-second tick that brings progress records from a scan thread to the controller. The
 * worker offers records to a hand-over that holds one at a time and turns down the rest until the
 * tick has taken it. Time comes from a test clock, which the tests advance only once the expected
 * tick threads are asleep on it, pumping events so that deliveries arrive.
 */
#include "AppTest.h"
#include "StartThread.h"
#include "Volume.h"

#include <atomic>

namespace {

// A scan worker that reports as fast as it can through the ready-flag hand-over.
class ReportingWorker {
public:
    explicit ReportingWorker(std::shared_ptr<DMedia> media) : state_(std::make_shared<State>())
    {
        // The thread holds its own shared pointers to the state and the media, so neither can
        // vanish while it runs.
        StartThread([state = state_, media] {
            for (uint64_t n = 1; !state->stop; ++n) {
                // Counts every attempt, while prepared counts only the records accepted.
                state->reports++;
                // Two keys that must always agree: a record read while written would not.
                bool offered = media->progressHandOver().offer([n](Dict& d) {
                    d.setObject(Value::unsignedInteger(n), "Files");
                    d.setObject(Value::unsignedInteger(n), "Folders");
                });
                if (offered) // else skipped, never queued
                    state->prepared++;
            }
            state->ended = true;
        });
    }
    ~ReportingWorker()
    {
        state_->stop = true;
        // There is no thread handle to join, so the ended flag, set last by the thread, takes its
        // place. Without the wait the worker could go on reporting into the next test.
        while (!state_->ended)
            std::this_thread::yield();
    }
    uint64_t reports() const { return state_->reports; }
    uint64_t prepared() const { return state_->prepared; }

private:
    struct State {
        std::atomic<bool> stop{false}, ended{false};
        std::atomic<uint64_t> reports{0}, prepared{0};
    };
    std::shared_ptr<State> state_;
};

} // namespace

class Tick : public AppTest {
protected:
    // Lets one second pass and gives the tick time to deliver.
    void oneSecond(int sleepersBefore = 1)
    {
        // A failure here leaves only this helper; the test that called it carries on.
        ASSERT_TRUE(pumpUntil([&] { return clock->sleepers() == sleepersBefore; }));
        int sleeps = clock->sleeps();
        clock->advance(1.0);
        // A sleep begun after the advance shows that the tick has finished its round.
        pumpUntil([&] { return clock->sleeps() > sleeps && clock->sleepers() >= 1; }, 20000);
        pumpUntil([] { return false; }, 30); // anything else the tick would send
    }
};

TEST_F(Tick, ManyReportsGiveOneRecordASecondAndNoneAfterInvalidate)
{
    auto volume = std::make_shared<Volume>();
    controller->selectedVolume = volume;
    ReportingWorker worker(volume);
    controller->setUpTimer();
    EXPECT_TRUE(controller->timerValid());

    for (size_t second = 1; second <= 4; ++second) {
        uint64_t before = worker.reports();
        // Makes sure that over 1000 reports compete for each record; four rounds give the 4000
        // checked below.
        ASSERT_TRUE(pumpUntil([&] { return worker.reports() > before + 1000; }));
        oneSecond();
        ASSERT_EQ(controller->progressRecords.size(), second);
        const Dict& record = controller->progressRecords.back();
        EXPECT_EQ(record.uint64ForKey("Files"), record.uint64ForKey("Folders"));
    }
    EXPECT_GT(worker.reports(), 4000u);
    // Four records were delivered and one more may be waiting: 4 + 1 = 5.
    EXPECT_LE(worker.prepared(), 5u) << "what came while a record was pending was skipped";
    EXPECT_TRUE(pumpUntil([&] { return volume->timerFireMethodCanRun(); })) << "the next record becomes ready";

    controller->invalidateTimer();
    EXPECT_FALSE(controller->timerValid());
    int sleeps = clock->sleeps();
    // Wakes the thread still asleep, which must now end instead of sleeping again. The second
    // advance would bring out a record from any tick left over.
    clock->advance(1.0);
    ASSERT_TRUE(pumpUntil([&] { return clock->sleepers() == 0; }));
    clock->advance(1.0);
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(controller->progressRecords.size(), 4u) << "nothing after invalidateTimer";
    EXPECT_EQ(clock->sleeps(), sleeps) << "the tick thread has ended";
}

TEST_F(Tick, ARaisedTickRetiresTheOneStillSleeping)
{
    auto volume = std::make_shared<Volume>();
    auto drive = std::make_shared<DMedia>();
    controller->selectedVolume = volume;
    controller->selectedDrive = drive;
    controller->setUpTimer();
    // Makes sure the old tick is already asleep when the new one is raised.
    ASSERT_TRUE(pumpUntil([&] { return clock->sleepers() == 1; }));
    controller->setUpTimerForDMedia();
    // Both media get a record, so the old tick would have something to deliver if it still fired.
    volume->progressHandOver().offer([](Dict& d) { d.setObject("volume", "Progress Status"); });
    drive->progressHandOver().offer([](Dict& d) { d.setObject("drive", "Progress Status"); });
    // Two sleepers are expected, the retired tick and its successor, and the same second wakes
    // both.
    oneSecond(2);

    EXPECT_TRUE(controller->progressRecords.empty()) << "the retired tick fired nothing";
    ASSERT_EQ(controller->volumeProgressRecords.size(), 1u);
    EXPECT_EQ(controller->volumeProgressRecords[0].stringForKey("Progress Status"), "drive");
    EXPECT_FALSE(drive->timerFireMethodCanRun()) << "handed over";
    EXPECT_EQ(clock->sleepers(), 1) << "one tick left";
}
