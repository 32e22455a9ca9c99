/*
 * Gives each test a fresh controller and window and takes them down again once background work has
 * ended. The environment hands the controller pointers to the fixture's members and lambdas that
 * capture the fixture, so the controller must not outlive it. Calls that would start a helper or a
 * scan only leave a count or a record for the test to inspect.
 */
#include "AppTest.h"

#include "AppGlobals.h"
#include "FoldersAbove.h"
#include "OwnFolderOpener.h"
#include "Strings.h"

#include <QTest>

#include <filesystem>
#include <unistd.h>

void AppTest::SetUp()
{
    // These flags are global, so they are reset here and in TearDown to keep one test's state out
    // of the next.
    scanIsRunning = false;
    autoStartAfterRawCrash = false;
    std::filesystem::create_directories(root.path() / "file-recovery" / "bin");
    paths = AppPaths::fromExecutable((root.path() / "file-recovery" / "bin" / "file-recovery").string());
    window = std::make_unique<MainWindow>();
    // Comes last because it uses both paths and window.
    remakeController();
}

void AppTest::TearDown()
{
    // A loading reads the test's fake machine until it ends, a tree's worker the test's tree.
    if (controller)
        pumpUntil([&] {
            return !controller->drivesLoading() && !controller->treeWorkRunning() && !controller->sessionWorkRunning();
        });
    // The controller was given a raw pointer to the window, so it goes first.
    controller.reset();
    window.reset();
    clock->release();
    scanIsRunning = false;
    autoStartAfterRawCrash = false;
}

Kavro_Recovery_SoftwareAppDelegate::Environment AppTest::environment()
{
    Kavro_Recovery_SoftwareAppDelegate::Environment env;
    env.paths = paths;
    env.clock = clock;
    env.alerts = &alerts;
    // The test user's own id takes the place of root's, so files the test creates can meet an
    // ownership rule without privileges.
    env.requestRules.rootUid = geteuid();
    env.requestRules.folderCheck = trustingFoldersAbove(root.path(), geteuid());
    env.requestRules.sessionExtension = "kvd";
    env.catalogueOpener = ownFolderOpener();
    env.beep = [this] { ++beeps; };
    // The comma expression counts the call and then returns 0 as the exit status.
    env.helperLauncherMain = [this] { return ++launcherStarts, 0; };
    env.startScanThread = [this](std::shared_ptr<Volume> volume, void (Volume::*body)(const ArrayRef&),
                              ArrayRef options) { startedScans.push_back({std::move(volume), body, std::move(options)}); };
    return env;
}

void AppTest::remakeController()
{
    remakeController(environment());
}

void AppTest::remakeController(const Kavro_Recovery_SoftwareAppDelegate::Environment& env)
{
    // Without this reset, the assignment below would build the new controller while the old one
    // was still alive.
    controller.reset();
    controller = std::make_unique<TestController>(env);
    controller->setWindow(window.get());
}

std::string AppTest::appFile(const std::string& name) const
{
    return Strings::stringByAppendingPathComponent(paths.applicationFolder, name);
}

std::string AppTest::binFile(const std::string& name) const
{
    return Strings::stringByAppendingPathComponent(paths.executableFolder, name);
}

bool pumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    // Events are processed during the wait, so work that reports back through the event loop can
    // finish; a plain sleep would hold it up.
    return QTest::qWaitFor(done, timeoutMs);
}
