/*
 * Exercises a hand-over that holds one progress record between a worker, which fills it in a
 * callback, and a tick, which takes it. A record goes through offer, take and collected in that
 * order; from a successful offer until collected, or until a reset before the take, further offers
 * are refused. The first test steps through these states on one thread, and the second runs worker
 * and tick against each other.
 */
#include "ProgressHandOver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(ProgressHandOver, OneRecordWaitsAtATimeAndAResetWithdrawsIt)
{
    ProgressHandOver h;
    EXPECT_FALSE(h.take()) << "nothing before the first offer";
    ASSERT_TRUE(h.record());
    EXPECT_EQ(h.record()->count(), 0u);

    EXPECT_TRUE(h.offer([](Dict& d) { d.setObject(Value::integer(1), "BarDoubleValue"); }));
    EXPECT_TRUE(h.isReady());
    bool called = false;
    EXPECT_FALSE(h.offer([&](Dict&) { called = true; })) << "dropped while one waits";
    EXPECT_FALSE(called);
    DictRef first = h.take();
    ASSERT_TRUE(first);
    EXPECT_FALSE(h.take()) << "taken once";
    EXPECT_FALSE(h.offer([](Dict&) {})) << "nor while the tick passes it on";

    h.collected();
    EXPECT_FALSE(h.isReady());
    EXPECT_TRUE(h.offer([](Dict& d) { d.setObject(Value::integer(2), "BarDoubleValue"); }));
    EXPECT_NE(h.record(), first) << "a new record, so the one passed on never changes";
    EXPECT_EQ(first->int64ForKey("BarDoubleValue"), 1);

    h.reset();
    EXPECT_FALSE(h.isReady());
    EXPECT_FALSE(h.take());
    EXPECT_EQ(h.record()->count(), 0u);

    EXPECT_TRUE(h.offer([](Dict& d) { d.setObject(Value::integer(3), "BarDoubleValue"); }));
    DictRef passing = h.take();
    h.reset();
    EXPECT_EQ(h.record(), passing) << "a record being passed on is left to the tick";
    h.collected();
    EXPECT_FALSE(h.isReady());
}

// A worker that offers as fast as it can, resetting now and then as a new scan would, and a
// tick that collects: every record the tick sees is whole.
TEST(ProgressHandOver, TheTickOnlySeesWholeRecords)
{
    ProgressHandOver h;
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        for (uint64_t n = 1; !stop; ++n) {
            if (n % 1000 == 0)
                h.reset();
            // Both keys get the same n, so a record seen between the two writes would show two
            // different numbers. A refused offer is simply skipped, and the next pass brings a
            // higher n.
            h.offer([n](Dict& d) {
                d.setObject(Value::unsignedInteger(n), "Files");
                d.setObject(Value::unsignedInteger(n), "Folders");
            });
        }
    });
    uint64_t seen = 0;
    // The bound on i ends the loop when no records arrive, so a stuck hand-over fails at the count
    // below instead of hanging.
    for (uint64_t i = 0; seen < 200 && i < 100'000'000; ++i) {
        if (DictRef r = h.take()) {
            ASSERT_EQ(r->uint64ForKey("Files"), r->uint64ForKey("Folders"));
            ++seen;
            h.collected();
        }
    }
    stop = true;
    worker.join();
    EXPECT_EQ(seen, 200u);
}

} // namespace
