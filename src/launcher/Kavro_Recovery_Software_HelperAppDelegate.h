#pragma once

#include "LauncherTimer.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class LauncherWindow;

// The launcher: every watchInterval it looks whether the main program runs and whether the
// snapshot position file is there; when the program has gone and the file stays, it counts 30
// seconds down in its window and starts the program again with "kavro" "auto". Main thread
// only; it never sleeps or waits, its timers drive it.
class Kavro_Recovery_Software_HelperAppDelegate {
public:
    struct Environment {
        std::function<bool()> mainRunning;
        std::function<bool()> positionFileThere;
        // LauncherMain: starts the main program; its status.
        std::function<int()> launchMainProgram;
        // A modal alert; the index of the button pressed.
        std::function<int(const std::string& title, const std::string& body, const std::vector<std::string>& buttons)>
            alert;
        // Opens an address in the invoking user's session.
        std::function<void(const std::string& url)> openUrl;
        std::function<void()> terminate;
        std::function<std::unique_ptr<LauncherTimer>()> makeTimer;
        std::chrono::milliseconds watchInterval{5000};
        std::chrono::milliseconds tickInterval{1000};
        std::string supportAddress;
        std::string supportPage;
    };

    explicit Kavro_Recovery_Software_HelperAppDelegate(Environment environment);
    ~Kavro_Recovery_Software_HelperAppDelegate();

    void applicationDidFinishLaunching();
    void cancelRawScanRecovery();
    void terminateApplication();

    LauncherWindow* window() const { return window_.get(); }
    int timeToDismiss = 0;

private:
    void watchOpenFilePathFile();
    void startTimer();
    void timerTick();
    void updateRawScanMsgTimeToDismiss(const std::string& text);
    void launchMediaApp();
    void sendLaunchErrorEmailSubject(const std::string& subject);

    Environment env_;
    std::unique_ptr<LauncherWindow> window_;
    std::unique_ptr<LauncherTimer> watch_;
    std::unique_ptr<LauncherTimer> countdown_;
    bool terminated_ = false;
};
