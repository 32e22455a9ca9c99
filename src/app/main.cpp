#include "AdminRestart.h"
#include "AppGlobals.h"
#include "ArchivableClasses.h"
#include "Artwork.h"
#include "CarvingRawSearch.h"
#include "CommandLine.h"
#include "DisplayCheck.h"
#include "Kavro_Recovery_SoftwareAppDelegate.h"
#include "LaunchArguments.h"
#include "MainWindow.h"
#include "PreviewPlayer.h"
#include "ProgramLock.h"
#include "QtMainThreadDispatcher.h"
#include "RequestFiles.h"
#include "TrustedFolder.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

// Each program of the build is one product variant.
static_assert(VYN_USING_WHICH_PART >= 0 && VYN_USING_WHICH_PART <= 3, "usingWhichPart is 0 to 3");

namespace {

std::string ownExecutable()
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

// Without root rights: pkexec in our place, else a message box and a failed start.
int restartWithRights(int argc, char* argv[])
{
    std::string executable = ownExecutable();
    if (auto pkexec = AdminRestart::findPkexec()) {
        if (auto command = AdminRestart::pkexecCommand(*pkexec, executable, {argv + 1, argv + argc})) {
            AdminRestart::exec(*command);
            std::perror("pkexec");
        }
    }
    QApplication app(argc, argv);
    QMessageBox::critical(nullptr, QString::fromUtf8(AdminRestart::rightsTitle()),
        QString::fromStdString(AdminRestart::rightsText(executable)));
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    switch (CommandLine::parse(argc, argv)) {
    case CommandLine::Request::Help:
        std::fputs(CommandLine::usageText(VYN_PROGRAM_NAME).c_str(), stdout);
        return 0;
    case CommandLine::Request::Version:
        std::fputs(CommandLine::versionText().c_str(), stdout);
        return 0;
    case CommandLine::Request::Run:
        break;
    }
    if (!DisplayCheck::hasGraphicalSession(std::getenv)) {
        std::fprintf(stderr, "%s\n", DisplayCheck::noSessionLine());
        return 1;
    }
    if (geteuid() != 0) {
        DisplayCheck::Guard guard;
        return restartWithRights(argc, argv);
    }

    // Before the toolkit takes its own options out of argv.
    autoStartAfterRawCrash = LaunchArguments::isAutoStart(argc, argv);
    ArchivableClasses::registerAll();

    // The preview plays movies and sound from memory.
    PreviewPlayer::preferMemoryPlayback();
    std::optional<DisplayCheck::Guard> displayGuard(std::in_place);
    QApplication app(argc, argv);
    displayGuard.reset();

    // One program runs at a time: the lock is held for the life of the process, and the
    // launcher knows by it whether this program runs. A second start hands over and ends.
    auto environment = Kavro_Recovery_SoftwareAppDelegate::Environment::forThisProcess(VYN_USING_WHICH_PART);
    const AppPaths& paths = environment.paths;
    static const TrustedFolder snapshotFolder(paths.snapshotFolder, geteuid());
    const std::string lockName = AppPaths::mainLockName(VYN_USING_WHICH_PART);
    static const ProgramLock running(snapshotFolder, lockName);
    if (!running.held() && ProgramLock::heldElsewhere(snapshotFolder, lockName)) {
        bool handed = RequestFiles::leaveBringFrontRequest(paths.applicationFolder, environment.requestRules);
        std::puts(handed ? "Vyn Software File Recovery is already running: its window comes to the front."
                         : "Vyn Software File Recovery is already running.");
        return 0;
    }

    QApplication::setApplicationName(QStringLiteral("Vyn Software File Recovery"));
    QApplication::setApplicationVersion(QString::fromUtf8(CommandLine::version()));
    QApplication::setWindowIcon(Artwork::applicationIcon());

    // The carving loops the scan threads call, appending to the snapshot pair beside the program.
    RawSearch::install(std::make_shared<CarvingRawSearch>(
        CarvingRawSearch::SnapshotFiles{paths.snapshotDataFile(), paths.snapshotInfoFile()}));

    // Detached workers reach the dispatcher and the controller until the process ends, so
    // neither is ever destroyed.
    new QtMainThreadDispatcher;
    auto* controller = new Kavro_Recovery_SoftwareAppDelegate(std::move(environment));
    auto* window = new MainWindow;
    // Sets the window up and shows it.
    controller->setWindow(window);
    QTimer::singleShot(0, window, [controller] { controller->applicationDidFinishLaunching(); });

    int status = app.exec();
    // Workers may still be running: end without tearing down what they use.
    std::fflush(nullptr);
    std::quick_exit(status);
}
