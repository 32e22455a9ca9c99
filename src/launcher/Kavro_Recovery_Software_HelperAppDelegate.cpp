/*
 * Runs the launcher's watch, countdown and restart as a chain of timer callbacks. Each look keeps
 * watching, quits, or stops the watch and hands over to the countdown, whose last tick closes the
 * window and starts the main program. Both timers are stopped by then, so a start that ends in
 * StayIdle leaves nothing here to fire again. The other endings go through terminateApplication.
 */
#include "Kavro_Recovery_Software_HelperAppDelegate.h"

#include "LauncherRules.h"
#include "LauncherWindow.h"

#include <QPushButton>

using Delegate = Kavro_Recovery_Software_HelperAppDelegate;

// env_ is declared before the timers, so it already holds the moved environment when makeTimer is
// called through it.
Delegate::Kavro_Recovery_Software_HelperAppDelegate(Environment environment)
    : env_(std::move(environment)), window_(std::make_unique<LauncherWindow>()), watch_(env_.makeTimer()),
      countdown_(env_.makeTimer())
{
    // The window is the connection's context object, so the captured this is dropped together with
    // the window the delegate owns.
    QObject::connect(window_->buttonCancelRawScanRecovery, &QPushButton::clicked, window_.get(),
        [this] { cancelRawScanRecovery(); });
}

// Defined here because destroying the unique_ptr needs the complete LauncherWindow type, which the
// header only declares.
Delegate::~Kavro_Recovery_Software_HelperAppDelegate() = default;

void Delegate::applicationDidFinishLaunching()
{
    // The first look, too, comes one interval after the start.
    watch_->start(env_.watchInterval, [this] { watchOpenFilePathFile(); });
}

void Delegate::watchOpenFilePathFile()
{
    switch (LauncherRules::decide(env_.mainRunning(), env_.positionFileThere())) {
    case LauncherRules::Watch::KeepWatching:
        return;
    case LauncherRules::Watch::Quit:
        terminateApplication();
        return;
    case LauncherRules::Watch::StartCountdown:
        // A watch left running would decide on StartCountdown again at its next look and set the
        // seconds back to 30.
        watch_->stop();
        startTimer();
        return;
    }
}

void Delegate::startTimer()
{
    window_->show();
    window_->raise();
    window_->activateWindow();
    timeToDismiss = 30;
    updateRawScanMsgTimeToDismiss(LauncherRules::secondsText(30));
    countdown_->start(env_.tickInterval, [this] { timerTick(); });
}

void Delegate::timerTick()
{
    // t is the value before the decrement: the first tick has t = 30 and shows 29, the thirtieth
    // has t = 1 and shows 0, and the thirty-first has t = 0 and launches.
    const int t = timeToDismiss--;
    if (t <= 0) {
        // Stopped before the launch, since launchMediaApp may put up a modal alert and ticks
        // arriving during it would come back here.
        countdown_->stop();
        window_->close();
        launchMediaApp();
        return;
    }
    updateRawScanMsgTimeToDismiss(LauncherRules::secondsText(t - 1));
}

void Delegate::updateRawScanMsgTimeToDismiss(const std::string& text)
{
    window_->textFieldRawScanTimeToDismiss->setText(QString::fromStdString(text));
}

void Delegate::cancelRawScanRecovery()
{
    countdown_->stop();
    window_->close();
    terminateApplication();
}

void Delegate::launchMediaApp()
{
    // Looked at again: a program started meanwhile, or a search that ended, is not started twice.
    if (LauncherRules::decide(env_.mainRunning(), env_.positionFileThere()) != LauncherRules::Watch::StartCountdown) {
        terminateApplication();
        return;
    }
    const int status = env_.launchMainProgram();
    switch (LauncherRules::outcomeOf(status)) {
    case LauncherRules::Launch::Terminate:
        terminateApplication();
        return;
    case LauncherRules::Launch::StayIdle:
        return;
    case LauncherRules::Launch::ShowError:
        break;
    }
    // The index follows the order of the button list: 1 is the mail, 2 the support page, and OK or
    // any other answer just ends the launcher.
    int button = env_.alert("! Error Launching", LauncherRules::errorBody(status), {"OK", "Email Error Code", "Support"});
    if (button == 1)
        sendLaunchErrorEmailSubject(LauncherRules::errorMailSubject(status));
    else if (button == 2)
        env_.openUrl(env_.supportPage);
    // No window is left to quit from.
    terminateApplication();
}

void Delegate::sendLaunchErrorEmailSubject(const std::string& subject)
{
    env_.openUrl(LauncherRules::mailtoUrl(env_.supportAddress, subject));
}

void Delegate::terminateApplication()
{
    watch_->stop();
    countdown_->stop();
    // Quitting, cancelling and the end of a launch all arrive here; the flag lets env_.terminate
    // run once, while stopping the timers may be repeated.
    if (!terminated_) {
        terminated_ = true;
        env_.terminate();
    }
}
