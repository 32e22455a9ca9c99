/*
 * Tests how the program starts and how a second start hands over to the first. The command line,
 * the pkexec command, the request file and two small commands are tested inside the test process.
 * The built program is then run as a child process with the display settings taken out of its
 * environment, and judged by its exit status and output. The last test brings the lock, the
 * request file and the running program together across two processes.
 */
#include "AdminRestart.h"
#include "AppTest.h"
#include "CommandLine.h"
#include "DisplayCheck.h"
#include "RequestFiles.h"
#include "TrustedFolder.h"

#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// An option counts only when it matches whole and in the same case: "--versions" and "--HELP" are
// passed over and the program runs, while "--version" is found even behind "-platform offscreen".
TEST(CommandLine, OnlyOurOwnOptionsAreTakenAnywhereOnTheLine)
{
    using R = CommandLine::Request;
    struct Case {
        std::vector<const char*> argv;
        R request;
    } cases[] = {
        {{"file-recovery"}, R::Run},
        {{"file-recovery", "kavro", "auto"}, R::Run},
        {{"file-recovery", "--help"}, R::Help},
        {{"file-recovery", "-h"}, R::Help},
        {{"file-recovery", "-platform", "offscreen", "--version"}, R::Version},
        {{"file-recovery", "--versions"}, R::Run},
        {{"file-recovery", "--HELP"}, R::Run},
    };
    // Unlike the argv of main, these vectors have no closing null pointer, so parse must stop at
    // the count it is given.
    for (const auto& c : cases)
        EXPECT_EQ(CommandLine::parse(static_cast<int>(c.argv.size()), c.argv.data()), c.request) << c.argv.back();
}

TEST(AdminRestart, RunsTheResolvedProgramThroughPkexecWithTheSameArguments)
{
    auto command = AdminRestart::pkexecCommand("/usr/bin/pkexec", "/opt/vyn/file-recovery/bin/file-recovery",
        {"kavro", "auto"});
    ASSERT_TRUE(command);
    EXPECT_EQ(command->program, "/usr/bin/pkexec");
    // The list starts with "pkexec" as argv[0], the name the started process sees for itself; the
    // program to run with more rights comes second.
    EXPECT_EQ(command->arguments, (std::vector<std::string>{"pkexec", "/opt/vyn/file-recovery/bin/file-recovery",
                                      "kavro", "auto"}));
    // pkexec matches its action by the absolute path: anything else runs nothing.
    EXPECT_FALSE(AdminRestart::pkexecCommand("/usr/bin/pkexec", "file-recovery", {}));
    EXPECT_FALSE(AdminRestart::pkexecCommand("/usr/bin/pkexec", "", {}));
    EXPECT_FALSE(AdminRestart::pkexecCommand("pkexec", "/opt/vyn/file-recovery/bin/file-recovery", {}));
    EXPECT_THAT(AdminRestart::rightsText("/opt/x/file-recovery"), ::testing::HasSubstr("sudo /opt/x/file-recovery"));
}

using BringFrontHandOver = AppTest;

TEST_F(BringFrontHandOver, ASecondStartLeavesOneRequestForTheFirstToTake)
{
    auto rules = environment().requestRules;
    EXPECT_TRUE(RequestFiles::leaveBringFrontRequest(paths.applicationFolder, rules));
    // A second hand-over while the first is not yet taken up leaves the one file.
    EXPECT_TRUE(RequestFiles::leaveBringFrontRequest(paths.applicationFolder, rules));
    // Taking the request uses it up: two hand-overs left one file, so the second take finds
    // nothing.
    EXPECT_TRUE(RequestFiles::takeBringFrontRequest(paths.applicationFolder, rules));
    EXPECT_FALSE(RequestFiles::takeBringFrontRequest(paths.applicationFolder, rules));
}

TEST_F(BringFrontHandOver, NothingIsLeftThroughAnUntrustedFolderOrALink)
{
    auto rules = environment().requestRules;
    // Refuses whatever folder it is shown, so the hand-over must fail before it creates the file.
    rules.folderCheck = [](const struct stat&) { return false; };
    EXPECT_FALSE(RequestFiles::leaveBringFrontRequest(paths.applicationFolder, rules));
    EXPECT_FALSE(fs::exists(appFile("bringFrontFile.dat")));

    // A link planted in the folder is neither followed nor replaced.
    fs::create_symlink(root.file("elsewhere"), appFile("bringFrontFile.dat"));
    // Returns true although the name is already taken, as for the second hand-over in the test
    // above. The link points at nothing, so writing through it would have created "elsewhere".
    EXPECT_TRUE(RequestFiles::leaveBringFrontRequest(paths.applicationFolder, environment().requestRules));
    EXPECT_FALSE(fs::exists(root.file("elsewhere")));
}

using SmallCommands = AppTest;

TEST_F(SmallCommands, TheAboutBoxShowsTheVersion)
{
    controller->displayAboutPanel();
    // Found as a child of the main window, so the box must have that window as an ancestor and
    // still exist once displayAboutPanel has returned.
    QMessageBox* about = window->findChild<QMessageBox*>();
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->informativeText().contains(QString("Version ") + CommandLine::version()));
}

TEST_F(SmallCommands, AManualThatIsNotThereIsSaid)
{
    controller->help();
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, "Help Not Available");
    EXPECT_THAT(alerts.shown[0].text, ::testing::HasSubstr(appFile("Manual/Vyn Vivariri Divariro/HTML/index.html")));
}

// The built program itself, run as a user would start it.
class ProgramProcess : public ::testing::Test {
protected:
    // The macro is joined to the text beside it by the compiler, so the build must define it as a
    // quoted string.
    static QString program() { return QStringLiteral(VYN_PROGRAM_DIR "/file-recovery"); }
    struct Run {
        // Holds the exit code after a normal end, -1 when the program did not start or finish in
        // time, and -2 when it crashed.
        int status = -1;
        QString out, err;
    };
    static Run run(const QStringList& arguments, const QProcessEnvironment& env, const QString& path = program())
    {
        const int timeoutMs = 60000;
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(path, arguments);
        Run r;
        // Also false when the program could not be started at all, in which case -1 stays as the
        // status.
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            // Waits for the killed child to be gone, so that p is not destroyed with a process
            // still running.
            p.waitForFinished();
            return r;
        }
        // exitCode means something only after a normal exit, so a crash gets a value of its own.
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    static QProcessEnvironment withoutDisplay()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM goes too: a test run with "offscreen" set would pass it on, and the
        // program would then need no display.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        // A leak report at exit would change the status and the error output that the tests
        // compare. Without AddressSanitizer the setting does nothing.
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        return env;
    }
};

TEST_F(ProgramProcess, HelpAndVersionNeedNoDisplay)
{
    Run help = run({"--help"}, withoutDisplay());
    EXPECT_EQ(help.status, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.startsWith("Usage: file-recovery")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("--version"));

    Run version = run({"--version"}, withoutDisplay());
    EXPECT_EQ(version.status, 0);
    // Compares the whole output, so nothing else may be printed to standard output.
    EXPECT_EQ(version.out, QString("Vyn Software File Recovery %1\n").arg(CommandLine::version()));
}

TEST_F(ProgramProcess, WithoutADisplayOneLineAndAFailedStart)
{
    struct Case {
        const char* name;
        const char* display; // none when null
    } cases[] = {{"no display at all", nullptr}, {"a display that does not answer", ":97"}};
    // The second case holds only while no X server answers as display 97 on the machine.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = withoutDisplay();
        if (c.display)
            env.insert("DISPLAY", c.display);
        Run r = run({}, env);
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        // The line must stand alone: a further message from Qt about its platform plugin would
        // fail the test.
        EXPECT_EQ(r.err, QString::fromUtf8(DisplayCheck::noSessionLine()) + "\n");
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST_F(ProgramProcess, ASecondStartBringsTheFirstToTheFrontAndEnds)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "started without root the program asks for rights instead";
    // An install folder of its own beside the build's, so that the programs the other tests
    // start at the same time meet another lock; the program is linked in, not copied.
    const fs::path folder = fs::path(VYN_PROGRAM_DIR).parent_path().parent_path().parent_path()
        / ("second-start-" + std::to_string(getpid()));
    const fs::path bin = folder / "file-recovery" / "bin";
    fs::create_directories(bin);
    // Cleans up on every way out, including a skip or a failed ASSERT, which return early. It is
    // declared before the first process, so it is destroyed after it, and the folder goes only
    // once that process has ended.
    struct RemoveFolder {
        fs::path path;
        ~RemoveFolder() { fs::remove_all(path); }
    } removeFolder{folder};
    std::error_code linked;
    // A hard link keeps a path of its own in this folder, where a symbolic link would resolve back
    // to the build's folder. It fails across file systems, for one; the error code keeps that from
    // throwing, and a copy is made instead.
    fs::create_hard_link(program().toStdString(), bin / "file-recovery", linked);
    if (linked)
        fs::copy_file(program().toStdString(), bin / "file-recovery");
    const QString ownProgram = QString::fromStdString((bin / "file-recovery").string());
    if (!TrustedFolder(folder.string(), 0).trusted())
        GTEST_SKIP() << folder << " or a folder above it is writable by others: request files are not read there";
    const std::string request = (folder / "bringFrontFile.dat").string();

    QProcessEnvironment env = withoutDisplay();
    // Must come after withoutDisplay, which removes this variable; with it the program runs
    // without a screen.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(ownProgram, {});
    ASSERT_TRUE(first.waitForStarted());
    // The first holds the lock once it runs; /proc/locks shows it without taking it, which a
    // probe by locking would, making the first start the second.
    const std::string lockFile = (bin / AppPaths::mainLockName(0)).string();
    auto firstHoldsTheLock = [&] {
        struct stat st {};
        // Until the first start has created the lock file the answer is no, and pumpUntil asks
        // again.
        if (stat(lockFile.c_str(), &st) != 0)
            return false;
        std::ifstream locks("/proc/locks");
        // A line reads like "1: FLOCK ADVISORY WRITE 1234 08:01:5678 0 EOF". Process 1234 is
        // sought as " 1234 " and inode 5678 as ":5678 ", so that 234 or 678 does not match by
        // being part of a longer number.
        const std::string pid = " " + std::to_string(first.processId()) + " ";
        const std::string inode = ":" + std::to_string(st.st_ino) + " ";
        for (std::string line; std::getline(locks, line);)
            if (line.find("FLOCK") != std::string::npos && line.find(pid) != std::string::npos
                && line.find(inode) != std::string::npos)
                return true;
        return false;
    };
    // Started before this, the second process could win the lock and become the first.
    ASSERT_TRUE(pumpUntil(firstHoldsTheLock, 60000));

    // Returns when the second process ends. Had it taken itself for the first, it would stay up
    // and be killed after the timeout, giving -1.
    Run second = run({}, env, ownProgram);
    EXPECT_EQ(second.status, 0) << second.err.toStdString();
    EXPECT_TRUE(second.out.contains("already running")) << second.out.toStdString();
    // The first one's watcher takes the request up.
    EXPECT_TRUE(pumpUntil([&] { return !fs::exists(request); }, 60000));
    EXPECT_EQ(first.state(), QProcess::Running);

    // Asks the program to end with SIGTERM; only an end within 30 seconds is required, whatever
    // the exit status.
    first.terminate();
    EXPECT_TRUE(first.waitForFinished(30000));
    fs::remove(request);
}
