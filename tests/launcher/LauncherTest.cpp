// The launcher: its decisions, its watch and countdown driven by hand, and a run over a real
// folder with the locks and a stand-in main program.

#include "AppPaths.h"
#include "FoldersAbove.h"
#include "Kavro_Recovery_Software_HelperAppDelegate.h"
#include "LauncherEnvironment.h"
#include "LauncherRules.h"
#include "LauncherWindow.h"
#include "ProgramLock.h"
#include "ProgramStart.h"
#include "QtLauncherTimer.h"
#include "Screenshots.h"
#include "SnapshotPlace.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Delegate = Kavro_Recovery_Software_HelperAppDelegate;

namespace {

// A timer on which no time passes: it keeps the interval and the callback it was given, and the
// test calls fire() for each interval that should have gone by.
class ManualTimer : public LauncherTimer {
public:
    void start(std::chrono::milliseconds every, std::function<void()> fn) override
    {
        interval = every;
        fire_ = std::move(fn);
        running = true;
    }
    // Leaves fire_ as it is. The launcher stops a timer from within that timer's own callback, and
    // clearing the function here would destroy it while it runs.
    void stop() override { running = false; }
    void fire()
    {
        // A failed assertion leaves only fire(), not the test that called it, but the test still
        // counts as failed.
        ASSERT_TRUE(running);
        fire_();
    }
    bool running = false;
    std::chrono::milliseconds interval{0};

private:
    std::function<void()> fire_;
};

// A launcher whose surroundings are plain fields: the test sets what the launcher will find and
// reads what it did. The callbacks look at the fields at the time of the call, so a change takes
// effect at the next tick. They hold this, so a Rig must stay where it was made.
struct Rig {
    bool running = true;
    bool there = true;
    int status = 0;
    // Index of the button that answers the alert: 0 OK, 1 Email Error Code, 2 Support.
    int button = 0;
    int launches = 0;
    int terminations = 0;
    std::vector<std::string> alerts;
    std::vector<std::string> urls;
    // Not owned: the launcher holds the timers, and these pointers last only as long as it keeps
    // them.
    std::vector<ManualTimer*> timers;
    // Declared last and so destroyed first, while the fields its callbacks use still exist.
    std::unique_ptr<Delegate> delegate;

    Rig()
    {
        Delegate::Environment env;
        env.mainRunning = [this] { return running; };
        env.positionFileThere = [this] { return there; };
        env.launchMainProgram = [this] {
            ++launches;
            return status;
        };
        env.alert = [this](const std::string& title, const std::string& body, const std::vector<std::string>& b) {
            // at() throws when the launcher offers fewer than three buttons.
            alerts.push_back(title + "|" + body + "|" + b.at(0) + "," + b.at(1) + "," + b.at(2));
            return button;
        };
        env.openUrl = [this](const std::string& url) { urls.push_back(url); };
        env.terminate = [this] { ++terminations; };
        env.makeTimer = [this] {
            auto timer = std::make_unique<ManualTimer>();
            timers.push_back(timer.get());
            return timer;
        };
        env.supportAddress = "help@example.org";
        env.supportPage = "https://example.org/support";
        delegate = std::make_unique<Delegate>(std::move(env));
        // Runs before the constructor ends, so each test starts with the watch already going.
        delegate->applicationDidFinishLaunching();
    }
    // The timers are known by the order in which the launcher makes them, watch first. Asking for
    // one not yet made throws.
    ManualTimer& watch() { return *timers.at(0); }
    ManualTimer& countdown() { return *timers.at(1); }
    std::string shown() const { return delegate->window()->textFieldRawScanTimeToDismiss->text().toStdString(); }
    // The main program gone: the next look starts the countdown.
    void crash()
    {
        running = false;
        watch().fire();
    }
};

} // namespace

TEST(LauncherRules, DecisionsTextsAndOutcomes)
{
    using W = LauncherRules::Watch;
    EXPECT_EQ(LauncherRules::decide(true, true), W::KeepWatching);
    EXPECT_EQ(LauncherRules::decide(false, true), W::StartCountdown);
    // A missing position file decides alone, whether the main program runs or not.
    EXPECT_EQ(LauncherRules::decide(true, false), W::Quit);
    EXPECT_EQ(LauncherRules::decide(false, false), W::Quit);

    EXPECT_EQ(LauncherRules::secondsText(30), "30 Seconds");
    EXPECT_EQ(LauncherRules::secondsText(2), "2 Seconds");
    EXPECT_EQ(LauncherRules::secondsText(1), "1 Second");
    // Only counts above 1 take the plural, so 0 reads like 1.
    EXPECT_EQ(LauncherRules::secondsText(0), "0 Second");

    using L = LauncherRules::Launch;
    EXPECT_EQ(LauncherRules::outcomeOf(0), L::Terminate);
    // The one status here that neither ends the launcher nor shows an error.
    EXPECT_EQ(LauncherRules::outcomeOf(-60032), L::StayIdle);
    EXPECT_EQ(LauncherRules::outcomeOf(-1), L::ShowError);
    EXPECT_EQ(LauncherRules::outcomeOf(2), L::ShowError);

    // Spaces, commas and colons are escaped, while the @ of the address stays. The body is fixed.
    EXPECT_EQ(LauncherRules::mailtoUrl("a b@x.org", "Error Launching, errorCode: -1"),
        "mailto:a%20b@x.org?SUBJECT=Error%20Launching%2C%20errorCode%3A%20-1&BODY=Hi");
}

TEST(Launcher, WatchesEveryFiveSecondsAndQuitsOnceThePositionFileIsGone)
{
    Rig rig;
    EXPECT_EQ(rig.watch().interval, 5000ms);
    EXPECT_TRUE(rig.watch().running) << "the first look comes after one interval";
    rig.watch().fire();
    rig.watch().fire();
    EXPECT_EQ(rig.terminations, 0) << "the program runs and the file is there: watching";
    EXPECT_FALSE(rig.delegate->window()->isVisible());
    // The main program still runs here, so it is the missing file alone that ends the launcher.
    rig.there = false;
    rig.watch().fire();
    EXPECT_EQ(rig.terminations, 1);
    EXPECT_FALSE(rig.watch().running);
    EXPECT_EQ(rig.launches, 0);
}

TEST(Launcher, CountsDownFromThirtyAndRestartsThirtyOneSecondsAfterTheWindowShows)
{
    Rig rig;
    rig.crash();
    EXPECT_FALSE(rig.watch().running);
    ASSERT_TRUE(rig.delegate->window()->isVisible());
    EXPECT_EQ(rig.countdown().interval, 1000ms);
    // Taken before the first tick, so texts[n] is what the window shows after n ticks: 30 - n
    // seconds.
    std::vector<std::string> texts{rig.shown()};
    keepPicture(*rig.delegate->window(), "launcher-countdown.png");
    for (int second = 1; second <= 30; ++second) {
        rig.countdown().fire();
        texts.push_back(rig.shown());
    }
    EXPECT_EQ(texts.front(), "30 Seconds");
    EXPECT_EQ(texts[1], "29 Seconds");
    EXPECT_EQ(texts[28], "2 Seconds");
    EXPECT_EQ(texts[29], "1 Second");
    EXPECT_EQ(texts[30], "0 Second");
    // Thirty ticks have brought the text to 0, which stays up for one more second. The start comes
    // with tick 31.
    EXPECT_EQ(rig.launches, 0);
    rig.countdown().fire();
    EXPECT_EQ(rig.launches, 1);
    EXPECT_FALSE(rig.delegate->window()->isVisible());
    EXPECT_EQ(rig.terminations, 1);
    EXPECT_TRUE(rig.alerts.empty());
}

TEST(Launcher, CancelAtAnySecondStartsNothing)
{
    // No tick, some ticks, and all thirty, when the window shows 0 and the next tick would start
    // the program.
    for (int seconds : {0, 12, 30}) {
        SCOPED_TRACE(seconds);
        Rig rig;
        rig.crash();
        for (int i = 0; i < seconds; ++i)
            rig.countdown().fire();
        // click() runs the connected slots before it returns, so the results can be checked at
        // once.
        rig.delegate->window()->buttonCancelRawScanRecovery->click();
        EXPECT_FALSE(rig.countdown().running);
        EXPECT_FALSE(rig.delegate->window()->isVisible());
        EXPECT_EQ(rig.terminations, 1);
        EXPECT_EQ(rig.launches, 0);
    }
}

TEST(Launcher, LooksAgainBeforeItStartsTheProgram)
{
    for (bool backAgain : {true, false}) {
        Rig rig;
        rig.crash();
        if (backAgain)
            rig.running = true;
        else
            rig.there = false;
        // fire() asserts that the timer still runs. All 31 calls must pass, so the test also holds
        // the launcher to counting to the end and looking again only at the last tick.
        for (int i = 0; i <= 30; ++i)
            rig.countdown().fire();
        EXPECT_EQ(rig.launches, 0) << (backAgain ? "started meanwhile" : "the search ended meanwhile");
        EXPECT_EQ(rig.terminations, 1);
    }
}

TEST(Launcher, AFailedStartShowsItsStatusAndQuitsOnceAnswered)
{
    struct Row {
        int status;
        int button;
        bool alert;
        bool terminated;
        std::string url;
    };
    // The first row stays idle: no alert and no quit. The others show the alert and quit once, and
    // the button decides whether a URL is opened before that count is checked.
    const Row rows[] = {
        {-60032, 0, false, false, ""},
        {-1, 0, true, true, ""},
        {13, 1, true, true, "mailto:help@example.org?SUBJECT=Error%20Launching%20Vyn%20Recovery%20Softwarer%2C%20errorCode%3A%2013&BODY=Hi"},
        {13, 2, true, true, "https://example.org/support"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.status << " button " << row.button);
        Rig rig;
        rig.status = row.status;
        rig.button = row.button;
        rig.crash();
        for (int i = 0; i <= 30; ++i)
            rig.countdown().fire();
        EXPECT_EQ(rig.launches, 1);
        // Has to be an assertion that ends the test, because alerts[0] is read below.
        ASSERT_EQ(rig.alerts.size(), row.alert ? 1u : 0u);
        if (row.alert)
            EXPECT_EQ(rig.alerts[0], "! Error Launching|There was an error in launching Vyn Vivariri Divariro\nErrorCode:" +
                    std::to_string(row.status) + "|OK,Email Error Code,Support");
        EXPECT_EQ(rig.terminations, row.terminated ? 1 : 0);
        EXPECT_EQ(rig.urls, row.url.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.url});
    }
}

// The real locks, timers and start, with short intervals: a stand-in main program records
// its arguments.
TEST(LauncherRun, RestartsTheMainProgramOnceItsLockIsFreeAndASecondLauncherEndsAtOnce)
{
    TempDir root;
    // Modes are set outright here and below, because those of newly made folders depend on the
    // umask.
    fs::permissions(root.path(), fs::perms(0755));
    const fs::path folder = root.path() / "snapshot";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms(0700));
    const fs::path record = root.path() / "arguments.txt";
    const fs::path program = root.path() / "bin" / "file-recovery";
    fs::create_directories(program.parent_path());
    fs::permissions(program.parent_path(), fs::perms(0755));
    {
        // The block closes the script before anything starts it: the text is then on file, and
        // Linux refuses to run a file that is open for writing.
        std::ofstream script(program);
        script << "#!/bin/sh\necho \"$@\" >> '" << record.string() << "'\n";
    }
    fs::permissions(program, fs::perms(0755));
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // launcher looks.
    std::ofstream(folder / SnapshotPlace::infoFileName) << "12345678";
    auto check = trustingFoldersAbove(root.path(), geteuid());

    TrustedFolder trusted(folder.string(), geteuid(), check);
    // Holding this lock is all that the running main program amounts to here. The pointer lets the
    // test give it up halfway through.
    auto mainProgram = std::make_unique<ProgramLock>(trusted, AppPaths::mainLockName(0));
    ASSERT_TRUE(mainProgram->held());

    LauncherEnvironment launcher(program.string(), folder.string(), 0, geteuid(), check);
    ASSERT_TRUE(launcher.alone());
    // The second launcher is made in the same process, so the lock has to keep out another holder
    // there too, not just other processes.
    EXPECT_FALSE(LauncherEnvironment(program.string(), folder.string(), 0, geteuid(), check).alone());
    EXPECT_TRUE(LauncherEnvironment(program.string(), folder.string(), 1, geteuid(), check).alone())
        << "each variant has its own launcher";
    launcher.start = [check](const std::string& path, const std::vector<std::string>& arguments) {
        return ProgramStart::start(path, arguments, check);
    };

    bool terminated = false;
    Delegate::Environment env;
    launcher.fill(env);
    env.alert = [](const std::string&, const std::string&, const std::vector<std::string>&) { return 0; };
    env.openUrl = [](const std::string&) {};
    env.terminate = [&terminated] { terminated = true; };
    env.makeTimer = [] { return std::make_unique<QtLauncherTimer>(); };
    // With these intervals a look and the 31 ticks take some 50 ms instead of 36 seconds.
    env.watchInterval = 20ms;
    env.tickInterval = 1ms;
    Delegate delegate(std::move(env));
    delegate.applicationDidFinishLaunching();

    // Qt timers fire only while events are processed, so waiting means pumping the event loop.
    // Returns whether done came true; the 60 seconds only bound a run that hangs.
    auto pumpUntil = [](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(1ms);
        }
        return done();
    };
    // While the main program holds its lock nothing happens.
    const auto watchedUntil = std::chrono::steady_clock::now() + 200ms;
    // Used as a plain wait: 200 ms leave room for about ten looks of the watch.
    pumpUntil([&] { return std::chrono::steady_clock::now() > watchedUntil; });
    EXPECT_FALSE(delegate.window()->isVisible());
    EXPECT_FALSE(terminated);

    mainProgram.reset(); // the main program has crashed
    ASSERT_TRUE(pumpUntil([&] { return terminated; }));
    // The script is a process of its own and may still be writing after the launcher has ended.
    // The shell creates the file before echo fills it, so its size is checked too, and only once
    // it exists, as file_size throws on a missing file.
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(record) && fs::file_size(record) > 0; }));
    std::ifstream in(record);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "kavro auto");
}
