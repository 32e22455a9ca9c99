#include "LogCapture.h"
#include "LogindSleepInhibitor.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// POSIX leaves it to the program to declare this variable; it is handed on to the daemon below.
extern char** environ;

using namespace std::chrono_literals;

namespace {

// A bus daemon of the test's own, so that the system bus of the machine is never asked.
class PrivateBus {
public:
    PrivateBus()
    {
        socketPath_ = dir_.file("bus");
        address_ = "unix:path=" + socketPath_;
        std::string addressArg = "--address=" + address_;
        const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--nopidfile", addressArg.c_str(), nullptr};
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // Returns an error number rather than setting errno. A daemon that is not installed ends
        // up here, and running() then reports false.
        int failed = posix_spawnp(&pid_, "dbus-daemon", &quiet, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (failed) {
            // Keeps the destructor from sending a signal: its test for a positive pid fails.
            pid_ = -1;
            return;
        }
        // The socket's file appears before the daemon listens on it: wait until it answers.
        for (int i = 0; i < 200 && !accepts(); ++i)
            std::this_thread::sleep_for(25ms);
    }
    ~PrivateBus()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            // Reaps the daemon, which would otherwise stay behind as a zombie until the test
            // program ends.
            waitpid(pid_, nullptr, 0);
        }
    }
    bool running() const { return pid_ > 0 && accepts(); }
    const std::string& address() const { return address_; }

private:
    bool accepts() const
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path needs room for a closing zero byte, which the zeroed structure supplies. A
        // longer path counts as no answer, so the tests are skipped.
        if (socketPath_.size() >= sizeof address.sun_path)
            return false;
        socketPath_.copy(address.sun_path, socketPath_.size());
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bool connected = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0)
            close(fd);
        return connected;
    }

    // Removed after the destructor's body has run, so the daemon has ended before its socket's
    // folder goes.
    TempDir dir_;
    std::string socketPath_;
    std::string address_;
    pid_t pid_ = -1;
};

// Stands in for logind on the private bus: answers Inhibit with one end of a pipe and
// keeps the other, so the test sees when every copy of the lock has been closed.
class FakeLogind {
public:
    // refuseWith: a D-Bus error name to answer with instead of a lock.
    FakeLogind(const std::string& address, std::string refuseWith = {}) : refuseWith_(std::move(refuseWith))
    {
        // The steps depend on each other, and the first failure leaves ready_ false and no thread
        // running. The name is requested last, so that whoever finds it on the bus also finds the
        // object behind it.
        if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address.c_str()) < 0
            || sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0
            || sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                   kVtable, this) < 0
            || sd_bus_request_name(bus_, "org.freedesktop.login1", 0) < 0)
            return;
        ready_ = true;
        // From here until the join in the destructor, this thread alone uses bus_, as an sd-bus
        // connection must not be used by two threads at once.
        loop_ = std::thread([this] {
            while (!stop_) {
                if (sd_bus_process(bus_, nullptr) == 0)
                    sd_bus_wait(bus_, 50'000);
            }
        });
    }
    ~FakeLogind()
    {
        // The thread has to be stopped and joined before the connection it uses is released.
        stop_ = true;
        if (loop_.joinable())
            loop_.join();
        sd_bus_flush_close_unref(bus_);
        for (int fd : heldEnds_)
            close(fd);
    }
    bool ready() const { return ready_; }

    std::vector<std::vector<std::string>> calls()
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // True once the lock handed out by call i has no open copy left. The bus daemon drops
    // its own copy in its own time, so a release is waited for (up to a generous deadline).
    bool lockReleased(size_t i, int waitMilliseconds = 30000)
    {
        // Copied out so that the mutex is free during the wait, which may last 30 seconds; inhibit
        // needs it to answer calls.
        int fd;
        {
            std::lock_guard lock(mutex_);
            fd = heldEnds_.at(i);
        }
        pollfd p{fd, POLLIN, 0};
        // Nothing is ever written to the pipe, so the event to expect is the hang-up that follows
        // the closing of the last write end. With a wait of 0 this just tells the state at this
        // moment.
        return poll(&p, 1, waitMilliseconds) == 1 && (p.revents & POLLHUP);
    }

private:
    // Runs on the loop thread, called from sd_bus_process. A negative result makes sd-bus answer
    // with an error.
    static int inhibit(sd_bus_message* m, void* self, sd_bus_error* error)
    {
        auto* logind = static_cast<FakeLogind*>(self);
        const char *what, *who, *why, *mode;
        if (int r = sd_bus_message_read(m, "ssss", &what, &who, &why, &mode); r < 0)
            return r;
        std::lock_guard lock(logind->mutex_);
        // Recorded before the refusal, so that refused requests are counted too.
        logind->calls_.push_back({what, who, why, mode});
        if (!logind->refuseWith_.empty())
            return sd_bus_error_set(error, logind->refuseWith_.c_str(), "refused by the test");
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return -errno;
        logind->heldEnds_.push_back(ends[0]);
        int r = sd_bus_reply_method_return(m, "h", ends[1]);
        // The reply holds its own duplicate of the descriptor. Left open here, this copy would
        // keep the pipe from ever reporting a hang-up.
        close(ends[1]);
        return r;
    }

    static constexpr sd_bus_vtable kVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Inhibit", "ssss", "h", inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };

    sd_bus* bus_ = nullptr;
    std::string refuseWith_;
    bool ready_ = false;
    // Atomic because the destructor sets it while the loop thread reads it.
    std::atomic<bool> stop_{false};
    std::thread loop_;
    std::mutex mutex_;
    std::vector<std::vector<std::string>> calls_;
    std::vector<int> heldEnds_;
};

class LogindSleepInhibitorTest : public ::testing::Test {
protected:
    // Skipping here also skips the test's body, so a machine without the daemon gives no failures.
    void SetUp() override
    {
        if (!bus.running())
            GTEST_SKIP() << "dbus-daemon is not available";
    }
    PrivateBus bus;
    LogCapture log;
};

TEST_F(LogindSleepInhibitorTest, HoldsOneBlockLockUntilAllowedToSleep)
{
    FakeLogind logind(bus.address());
    ASSERT_TRUE(logind.ready());
    LogindSleepInhibitor inhibitor(bus.address());
    inhibitor.keepAwake();
    inhibitor.keepAwake();
    ASSERT_TRUE(inhibitor.holdsLock());
    auto calls = logind.calls();
    ASSERT_EQ(calls.size(), 1u) << "a held lock is not asked for again";
    EXPECT_EQ(calls[0][0], "sleep:idle");
    EXPECT_FALSE(calls[0][1].empty());
    EXPECT_FALSE(calls[0][2].empty());
    EXPECT_EQ(calls[0][3], "block");
    // Asked without waiting: the lock must still be open now, or the release seen after allowSleep
    // would prove nothing.
    EXPECT_FALSE(logind.lockReleased(0, 0));

    inhibitor.allowSleep();
    EXPECT_FALSE(inhibitor.holdsLock());
    EXPECT_TRUE(logind.lockReleased(0));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(LogindSleepInhibitorTest, DestroyingReleasesTheLock)
{
    FakeLogind logind(bus.address());
    ASSERT_TRUE(logind.ready());
    {
        LogindSleepInhibitor inhibitor(bus.address());
        inhibitor.keepAwake();
        ASSERT_TRUE(inhibitor.holdsLock());
    }
    EXPECT_TRUE(logind.lockReleased(0));
}

TEST_F(LogindSleepInhibitorTest, WithoutBusOrLogindDoesNothingSilently)
{
    // Covers two absences: no bus to connect to, and a bus on which nobody owns logind's name.
    // Neither is worth a log line, and allowSleep without a lock must do no harm.
    LogindSleepInhibitor noBus("unix:path=/nonexistent/vyn-test-bus");
    noBus.keepAwake();
    EXPECT_FALSE(noBus.holdsLock());
    LogindSleepInhibitor noLogind(bus.address());
    noLogind.keepAwake();
    EXPECT_FALSE(noLogind.holdsLock());
    noLogind.allowSleep();
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(LogindSleepInhibitorTest, RefusalIsLoggedOnceAndAskedAgainNextPeriod)
{
    FakeLogind logind(bus.address(), "org.freedesktop.DBus.Error.AccessDenied");
    ASSERT_TRUE(logind.ready());
    LogindSleepInhibitor inhibitor(bus.address());
    inhibitor.keepAwake();
    inhibitor.keepAwake();
    EXPECT_FALSE(inhibitor.holdsLock());
    EXPECT_EQ(logind.calls().size(), 2u);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("refused by the test"), std::string::npos);
}

} // namespace
