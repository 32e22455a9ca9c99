#include "AppGlobals.h"
#include "ArchivableClasses.h"
#include "Kavro_Recovery_SoftwareAppDelegate.h"
#include "LaunchArguments.h"
#include "MainWindow.h"
#include "QtMainThreadDispatcher.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    // Before the toolkit takes its own options out of argv.
    autoStartAfterRawCrash = LaunchArguments::isAutoStart(argc, argv);
    ArchivableClasses::registerAll();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vyn Software File Recovery"));

    // Detached workers reach the dispatcher and the controller until the process ends, so
    // neither is ever destroyed.
    new QtMainThreadDispatcher;
    auto* controller = new Kavro_Recovery_SoftwareAppDelegate;
    auto* window = new MainWindow;
    controller->setWindow(window);
    window->show();
    QTimer::singleShot(0, window, [controller] { controller->applicationDidFinishLaunching(); });

    int status = app.exec();
    // Workers may still be running: end without tearing down what they use.
    std::fflush(nullptr);
    std::quick_exit(status);
}
