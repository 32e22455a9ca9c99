#include "PreventSleep.h"
#include "SleepInhibitor.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

// What the fake inhibitors of one test were asked, shared with threads that may outlive
// the test's own view of them.
struct InhibitorLog {
    std::mutex mutex;
    std::condition_variable changed;
    int made = 0, keepAwake = 0, allowSleep = 0, destroyed = 0;

    void bump(int InhibitorLog::*counter)
    {
        {
            std::lock_guard lock(mutex);
            ++(this->*counter);
        }
        changed.notify_all();
    }
    // Waits (with a generous deadline, never as a measure of speed) until ready holds.
    bool waitUntil(const std::function<bool(const InhibitorLog&)>& ready)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, [&] { return ready(*this); });
    }
    int count(int InhibitorLog::*counter)
    {
        std::lock_guard lock(mutex);
        return this->*counter;
    }
};

class FakeInhibitor : public SleepInhibitor {
public:
    explicit FakeInhibitor(std::shared_ptr<InhibitorLog> log) : log_(std::move(log)) {}
    ~FakeInhibitor() override { log_->bump(&InhibitorLog::destroyed); }
    void keepAwake() override { log_->bump(&InhibitorLog::keepAwake); }
    void allowSleep() override { log_->bump(&InhibitorLog::allowSleep); }

private:
    std::shared_ptr<InhibitorLog> log_;
};

class PreventSleepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stopPreventingSleep = false;
        SleepInhibitor::setFactory([log = log] {
            log->bump(&InhibitorLog::made);
            return std::make_unique<FakeInhibitor>(log);
        });
    }
    void TearDown() override
    {
        stopPreventingSleep = true;
        EXPECT_TRUE(log->waitUntil([](const InhibitorLog& l) { return l.destroyed == l.made; }));
        SleepInhibitor::setFactory({});
        stopPreventingSleep = false;
    }

    std::shared_ptr<InhibitorLog> log = std::make_shared<InhibitorLog>();
};

TEST_F(PreventSleepTest, EachStartKeepsAwakeUntilTheFlagIsSet)
{
    for (int scan = 1; scan <= 2; ++scan) {
        stopPreventingSleep = false; // as each scan does before it starts the thread
        StartThread();
        ASSERT_TRUE(log->waitUntil([&](const InhibitorLog& l) { return l.keepAwake == scan; }));
        stopPreventingSleep = true;
        // Seen within the 25-second period, with no second report.
        ASSERT_TRUE(log->waitUntil([&](const InhibitorLog& l) { return l.destroyed == scan; }));
        EXPECT_EQ(log->count(&InhibitorLog::keepAwake), scan);
        EXPECT_EQ(log->count(&InhibitorLog::allowSleep), scan);
    }
    EXPECT_EQ(log->count(&InhibitorLog::made), 2) << "each thread holds a request of its own";
}

TEST_F(PreventSleepTest, ReportsOncePerPeriod)
{
    std::thread prevention([] { EXPECT_EQ(PreventSleep(5ms), 0); });
    EXPECT_TRUE(log->waitUntil([](const InhibitorLog& l) { return l.keepAwake >= 3; }));
    stopPreventingSleep = true;
    prevention.join();
    EXPECT_EQ(log->count(&InhibitorLog::made), 1);
    EXPECT_EQ(log->count(&InhibitorLog::allowSleep), 1);
}

TEST_F(PreventSleepTest, FlagAlreadySetEndsAtOnceWithoutAsking)
{
    stopPreventingSleep = true;
    EXPECT_EQ(PreventSleep(), 0);
    EXPECT_EQ(log->count(&InhibitorLog::made), 0);
}

// Each thread-attribute call, made to fail, ends the program with a text naming it.
struct AttrFailure {
    const char* name;
    SleepThreadAttrCalls calls;
    const char* failedCall;
};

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

INSTANTIATE_TEST_SUITE_P(AttrCalls, StartThreadFailure,
    ::testing::Values(AttrFailure{"Init", {.init = failing}, "!pthread_attr_init(&attr)"},
        AttrFailure{"SetDetachState", {.setDetachState = failingSet},
            "!pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED)"},
        AttrFailure{"Destroy", {.destroy = failing}, "!pthread_attr_destroy(&attr)"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
