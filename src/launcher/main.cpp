/*
 * Puts the launcher together and runs its event loop. The lock is checked before the Qt
 * application is created, so a second launcher of the variant returns at once. After that the
 * environment is filled, from the folder first and then with the alert, opener, quit and timer
 * functions, and is moved into the delegate, which starts the watch just before the loop.
 */
#include "AppPaths.h"
#include "Artwork.h"
#include "DesktopOpener.h"
#include "Kavro_Recovery_Software_HelperAppDelegate.h"
#include "LauncherEnvironment.h"
#include "MessageBoxAlertPresenter.h"
#include "QtLauncherTimer.h"
#include "SnapshotPlace.h"

#include <QApplication>
#include <QTimer>

#include <unistd.h>

static_assert(VYN_USING_WHICH_PART >= 0 && VYN_USING_WHICH_PART <= 3, "usingWhichPart is 0 to 3");

int main(int argc, char* argv[])
{
    const int part = VYN_USING_WHICH_PART;
    const AppPaths paths = AppPaths::current();
    const std::string folder = SnapshotPlace::folder(paths.mainExecutableFolder(), SnapshotPlace::Rules::forThisProcess());
    // This object owns the launcher's lock, so it stays in scope until main returns.
    LauncherEnvironment launcher(paths.mainExecutable(part), folder, part, geteuid());
    // Another launcher watches this variant already.
    if (!launcher.alone())
        return 0;

    // Must exist before the delegate, whose constructor creates a widget.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vyn Software File Recovery Helper"));
    QApplication::setWindowIcon(Artwork::launcherIcon());

    MessageBoxAlertPresenter alerts(nullptr);
    Kavro_Recovery_Software_HelperAppDelegate::Environment environment;
    launcher.fill(environment);
    // Captured by reference: alerts is declared before the delegate and so is destroyed after it.
    environment.alert = [&alerts](const std::string& title, const std::string& body,
                            const std::vector<std::string>& buttons) { return alerts.runModal(title, body, buttons); };
    environment.openUrl = [](const std::string& url) { DesktopOpener::open(url); };
    // The quit is queued with a zero timer, so the delegate's method that asked for it returns
    // first and the event loop then handles it.
    environment.terminate = [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); };
    environment.makeTimer = [] { return std::make_unique<QtLauncherTimer>(); };
    environment.supportAddress = VYN_SUPPORT_EMAIL;
    environment.supportPage = VYN_SUPPORT_URL;

    Kavro_Recovery_Software_HelperAppDelegate delegate(std::move(environment));
    delegate.applicationDidFinishLaunching();
    return app.exec();
}
