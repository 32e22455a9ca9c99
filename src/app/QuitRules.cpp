/*
 * Decides whether the program may end from the current screen, the work in progress and unsaved
 * scan results. decide shows the refusal alerts itself but ends nothing; it hands back a verdict.
 * When a save is started, the quit is left to the callback given to save.
 */
#include "QuitRules.h"

#include "AlertPresenter.h"
#include "AppGlobals.h"
#include "Kavro_Recovery_SoftwareAppDelegate.h"
#include "MainWindow.h"
#include "ScreenIdentifiers.h"
#include "Volume.h"

QuitRules::Verdict QuitRules::decide(Kavro_Recovery_SoftwareAppDelegate& c)
{
    // Without a window the tree rules are passed over and only scanIsRunning counts.
    bool onTree = c.window() && c.window()->currentScreen() == Screens::Tree;
    if (onTree) {
        // The flag is true while no such work runs, so false is what refuses.
        if (!c.scanInfoOrSavingNotProcessing) {
            c.alerts().runModal("Process Running",
                "Recovery session saving/opening or data saving is in process. The program can quit if that process "
                "is completed or aborted.",
                {"OK"});
            return Verdict::Refused;
        }
        switch (promptForScanInfoSaving(c)) {
        case 1: return Verdict::Quit;
        case 2: return Verdict::SaveStarted;
        default: return Verdict::Refused;
        }
    }
    if (scanIsRunning) {
        c.alerts().runModal("Scan running",
            "A scan is in progress. Please stop that scan first, in order to quit Vyn Vivariri Divariro.", {"OK"});
        return Verdict::Refused;
    }
    return Verdict::Quit;
}

int QuitRules::promptForScanInfoSaving(Kavro_Recovery_SoftwareAppDelegate& c)
{
    std::shared_ptr<Volume> volume = c.selectedVolume;
    if (!volume || !volume->dirRoot || volume->scanInfoSaved)
        return 1;
    int answer = c.alerts().runModal("Do you want to save recovery session?",
        "After scanning the physical drive, scan results obtained can be saved so that recovery process could be "
        "carried out in next restart without scanning the drive again. Just open the saved recovery session and "
        "proceed with recovery process.",
        {"Yes", "No", "Cancel"});
    // Answers follow the order of the buttons: 0 is Yes, 1 is No, and anything else, Cancel
    // included, stays.
    if (answer == 1)
        return 1;
    if (answer != 0)
        return 0;
    // Quits once the save has marked the session saved; a cancelled or failed save leaves the
    // program running.
    c.save(c.later([](Kavro_Recovery_SoftwareAppDelegate& controller) { controller.quitIfSessionSaved(); }));
    // The caller must not quit on 2, as the outcome of the save is judged in the callback.
    return 2;
}
