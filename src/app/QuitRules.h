#pragma once

class Kavro_Recovery_SoftwareAppDelegate;

// When the Quit command, and closing the main window, may end the program. On the "Tree"
// screen: refused with "Process Running" while a session or file save or a session open runs;
// otherwise the save question decides. On any other screen: refused with "Scan running"
// while a scan runs; otherwise quit. Main thread.
class QuitRules {
public:
    enum class Verdict { Quit, Refused, SaveStarted };

    static Verdict decide(Kavro_Recovery_SoftwareAppDelegate& controller);
    // 1 quit, 2 a session save was started (the program quits once it has saved), 0 stay.
    // No question when there is no scanned tree or its session is saved: 1.
    static int promptForScanInfoSaving(Kavro_Recovery_SoftwareAppDelegate& controller);
};
