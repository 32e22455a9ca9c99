/*
 * Checks what happens right after launch: whether the arguments ask for an automatic resume, and
 * which of resuming, opening a session or asking follows from the files found. Each start-up test
 * lays out snapshot and request files, runs applicationDidFinishLaunching, and compares the
 * recorded calls, the alerts and the files left over. Those files and the global
 * autoStartAfterRawCrash outlive a controller, so the table test sets them anew for each row
 * before remakeController.
 */
#include "AppGlobals.h"
#include "AppTest.h"
#include "LaunchArguments.h"
#include "RequestFileBytes.h"

#include <filesystem>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(LaunchArguments, OnlyAnExactThirdAutoResumes)
{
    struct Case {
        std::vector<const char*> argv;
        bool autoStart;
    } cases[] = {
        {{"file-recovery", "kavro", "auto"}, true},
        {{"file-recovery", "anything", "auto", "more"}, true},
        {{"file-recovery", "auto"}, false},
        {{"file-recovery", "kavro", "AUTO"}, false},
        {{"file-recovery", "kavro", "auto "}, false},
        {{"file-recovery", "auto", "kavro"}, false},
        {{"file-recovery"}, false},
    };
    // These vectors lack the closing null of a real argv, so only the count bounds the reading:
    // {"file-recovery", "auto"} gives 2, and index 2 must not be touched.
    for (const auto& c : cases)
        EXPECT_EQ(LaunchArguments::isAutoStart(static_cast<int>(c.argv.size()), c.argv.data()), c.autoStart)
            << c.argv.size() << " arguments, last " << c.argv.back();
}

class StartUp : public AppTest {
protected:
    // A snapshot is a pair of files; leaving out one half gives the case that must neither resume
    // nor ask.
    void writeSnapshot(bool data, bool info)
    {
        if (data)
            root.write("file-recovery/bin/KavroMediaAutoRecovery.dat", {1, 2, 3});
        if (info)
            root.write("file-recovery/bin/KavroMediaAutoRecoveryInfo.dat", {4});
    }
    // The returned path goes both into the request file and into the expected call. One zero byte
    // is enough, because TestController only records openScanInfoFile while runSessions is false.
    std::string writeSession()
    {
        return root.write("Saved Scan.kvd", {0});
    }
    // symlink_status looks at the entry itself, so a link whose target is gone still counts as
    // existing.
    bool exists(const std::string& path) const { return fs::exists(fs::symlink_status(path)); }
};

TEST_F(StartUp, TakesTheFirstCaseThatApplies)
{
    enum Request { NoRequest, GoodRequest, BadRequest };
    struct Case {
        const char* name;
        bool autoStart;
        Request request;
        bool snapshotData, snapshotInfo;
        // The number is a button's position: 0 is YES, 1 is NO. In the rows {} leaves it empty,
        // while a plain 0 sets it.
        std::optional<int> answer; // the resume question is expected when set
        std::vector<std::string> calls;
        bool snapshotKept;
    } cases[] = {
        {"auto resumes without a question", true, GoodRequest, true, true, {},
            {"openScanInfoAutoRecoveryAndScanThread"}, true},
        {"a request opens its session and the snapshot stays", false, GoodRequest, true, true, {},
            {"openScanInfoFile: <session>"}, true},
        {"a refused request opens nothing and asks nothing", false, BadRequest, true, true, {}, {}, true},
        {"YES resumes", false, NoRequest, true, true, 0, {"openScanInfoAutoRecoveryAndScanThread"}, true},
        {"NO deletes the snapshot", false, NoRequest, true, true, 1, {}, false},
        {"half a snapshot is left alone", false, NoRequest, true, false, {}, {}, true},
        {"nothing to do", false, NoRequest, false, false, {}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one root, so a snapshot kept by one row would otherwise be found by the
        // next.
        fs::remove_all(paths.executableFolder);
        fs::create_directories(paths.executableFolder);
        writeSnapshot(c.snapshotData, c.snapshotInfo);
        fs::remove(appFile("openFile.dat"));
        std::string session = writeSession();
        if (c.request == GoodRequest)
            root.write("openFile.dat", utf16Bytes(session));
        if (c.request == BadRequest)
            root.write("openFile.dat", utf16Bytes("relative/Saved Scan.kvd"));
        // YES turns this global on; without setting it here, the NO row that follows would start
        // as an automatic resume.
        autoStartAfterRawCrash = c.autoStart;
        alerts.shown.clear();
        if (c.answer)
            alerts.script({*c.answer});
        remakeController();

        controller->applicationDidFinishLaunching();

        std::vector<std::string> expected;
        for (const auto& call : c.calls)
            expected.push_back(call == "openScanInfoFile: <session>" ? "openScanInfoFile: " + session : call);
        EXPECT_EQ(controller->calls, expected);
        ASSERT_EQ(alerts.shown.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(alerts.shown[0].title, "Resume Recovery?");
            EXPECT_EQ(alerts.shown[0].text,
                "A previous recovery scan was not completed. Do you wish to resume that same scan?");
            EXPECT_EQ(alerts.shown[0].buttons, (std::vector<std::string>{"YES", "NO"}));
        }
        // An empty optional never equals 0, so without auto only the YES row expects true.
        EXPECT_EQ(autoStartAfterRawCrash.load(), c.autoStart || c.answer == 0);
        EXPECT_EQ(exists(appFile("openFile.dat")), c.autoStart && c.request != NoRequest)
            << "a request is used up whether it was taken or not; with auto it waits for the watcher";
        EXPECT_EQ(exists(binFile("KavroMediaAutoRecovery.dat")), c.snapshotData && c.snapshotKept);
        EXPECT_EQ(exists(binFile("KavroMediaAutoRecoveryInfo.dat")), c.snapshotInfo && c.snapshotKept);
    }
}

TEST_F(StartUp, AfterNoTheNextStartAsksNothing)
{
    writeSnapshot(true, true);
    // One answer is scripted for two starts, and the alert count below covers both.
    alerts.script({1});
    controller->applicationDidFinishLaunching();
    remakeController();
    controller->applicationDidFinishLaunching();
    EXPECT_EQ(alerts.shown.size(), 1u);
    EXPECT_TRUE(controller->calls.empty());
}

TEST_F(StartUp, FoldersOthersMayWriteAreNotRead)
{
    writeSnapshot(true, true);
    std::string session = writeSession();
    root.write("openFile.dat", utf16Bytes(session));
    // With ordinary permissions the same files make the table's second row open the session; add
    // keeps the existing bits and only widens them.
    fs::permissions(root.path(), fs::perms::group_write | fs::perms::others_write, fs::perm_options::add);
    fs::permissions(paths.executableFolder, fs::perms::others_write, fs::perm_options::add);

    controller->applicationDidFinishLaunching();

    EXPECT_TRUE(controller->calls.empty());
    EXPECT_TRUE(alerts.shown.empty()) << "a snapshot beside the program is trusted only in a trusted folder";
    EXPECT_TRUE(exists(appFile("openFile.dat"))) << "nothing is deleted in a folder others may write";
    EXPECT_TRUE(exists(binFile("KavroMediaAutoRecovery.dat")));
}
