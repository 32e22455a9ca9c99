#include "AppGlobals.h"
#include "ArchivableClasses.h"
#include "Artwork.h"
#include "CarvingRawSearch.h"
#include "Kavro_Recovery_SoftwareAppDelegate.h"
#include "LaunchArguments.h"
#include "MainWindow.h"
#include "PreviewPlayer.h"
#include "ProgramLock.h"
#include "QtMainThreadDispatcher.h"
#include "TrustedFolder.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// Each program of the build is one product variant.
static_assert(VYN_USING_WHICH_PART >= 0 && VYN_USING_WHICH_PART <= 3, "usingWhichPart is 0 to 3");

int main(int argc, char* argv[])
{
    // Before the toolkit takes its own options out of argv.
    autoStartAfterRawCrash = LaunchArguments::isAutoStart(argc, argv);
    ArchivableClasses::registerAll();

    // The preview plays movies and sound from memory.
    PreviewPlayer::preferMemoryPlayback();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vyn Software File Recovery"));
    QApplication::setWindowIcon(Artwork::applicationIcon());

    // The carving loops the scan threads call, appending to the snapshot pair beside the program.
    auto environment = Kavro_Recovery_SoftwareAppDelegate::Environment::forThisProcess(VYN_USING_WHICH_PART);
    const AppPaths& paths = environment.paths;
    // Held for the life of the process: the launcher knows by it whether this program runs.
    static const TrustedFolder snapshotFolder(paths.snapshotFolder, geteuid());
    static const ProgramLock running(snapshotFolder, AppPaths::mainLockName(VYN_USING_WHICH_PART));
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
