/*
 * Checks that sleep prevention asks to stay awake once per period until stopPreventingSleep is
 * set, then allows sleep and gives up its request. The fakes log what is asked of them. A started
 * thread is detached and cannot be joined, so the tests learn of its progress and its end from
 * that log.
 */
#include "FakeSleepInhibitors.h"
#include "PreventSleep.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

namespace {

class PreventSleepTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A detached thread may outlive the test body, so it is told to stop and awaited before
        // fakes is destroyed. The condition also holds when no inhibitor was made.
        stopPreventingSleep = true;
        EXPECT_TRUE(fakes.waitUntil([](const auto& l) { return l.destroyed == l.made; }));
    }

    FakeSleepInhibitors fakes;
};

TEST_F(PreventSleepTest, EachStartKeepsAwakeUntilTheFlagIsSet)
{
    for (int scan = 1; scan <= 2; ++scan) {
        stopPreventingSleep = false; // as each scan does before it starts the thread
        StartThread();
        // The flag may be set only after this report: set earlier, it could end the thread before
        // it asked.
        ASSERT_TRUE(fakes.waitUntil([&](const auto& l) { return l.keepAwake == scan; }));
        stopPreventingSleep = true;
        // Seen within the 25-second period, with no second report.
        ASSERT_TRUE(fakes.waitUntil([&](const auto& l) { return l.destroyed == scan; }));
        EXPECT_EQ(fakes.log().keepAwake, scan);
        EXPECT_EQ(fakes.log().allowSleep, scan);
    }
    EXPECT_EQ(fakes.log().made, 2) << "each thread holds a request of its own";
}

TEST_F(PreventSleepTest, ReportsOncePerPeriod)
{
    // A 5 ms period gives several reports quickly. This thread is joined, so the counts below are
    // final.
    std::thread prevention([] { EXPECT_EQ(PreventSleep(5ms), 0); });
    EXPECT_TRUE(fakes.waitUntil([](const auto& l) { return l.keepAwake >= 3; }));
    stopPreventingSleep = true;
    prevention.join();
    EXPECT_EQ(fakes.log().made, 1);
    EXPECT_EQ(fakes.log().allowSleep, 1);
}

TEST_F(PreventSleepTest, FlagAlreadySetEndsAtOnceWithoutAsking)
{
    stopPreventingSleep = true;
    EXPECT_EQ(PreventSleep(), 0);
    EXPECT_EQ(fakes.log().made, 0);
}

// Each thread-attribute call, made to fail, ends the program with a text naming it.
struct AttrFailure {
    const char* name;
    SleepThreadAttrCalls calls;
    const char* failedCall;
};

// EXPECT_DEATH takes a regular expression, so "(&attr)" has to become "\(&attr\)" to match its
// brackets as text.
std::string literally(const std::string& text)
{
    std::string pattern;
    for (char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

class StartThreadFailure : public PreventSleepTest, public ::testing::WithParamInterface<AttrFailure> {};

TEST_P(StartThreadFailure, IsFatalAndNamesTheCall)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string text = "Assertion failed: (" + std::string(GetParam().failedCall)
        + "), function StartThread, file Sleep.";
    // Flag and failing call are set inside the statement, so they change only the child process
    // that dies.
    EXPECT_DEATH(
        {
            stopPreventingSleep = true;
            setSleepThreadAttrCalls(GetParam().calls);
            StartThread();
        },
        literally(text));
}

int failing(pthread_attr_t*)
{
    return 12; // ENOMEM
}
int failingSet(pthread_attr_t*, int)
{
    return 22; // EINVAL
}

// Each case replaces one call; the members not named keep their defaults.
INSTANTIATE_TEST_SUITE_P(AttrCalls, StartThreadFailure,
    ::testing::Values(AttrFailure{"Init", {.init = failing}, "!pthread_attr_init(&attr)"},
        AttrFailure{"SetDetachState", {.setDetachState = failingSet},
            "!pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED)"},
        AttrFailure{"Destroy", {.destroy = failing}, "!pthread_attr_destroy(&attr)"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
