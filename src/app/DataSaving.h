#pragma once

#include "RecoveredTreeSaver.h"
#include "SaveFolderChecks.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class DataSavingOwner;
class ElapsedTimeDisplay;
class FolderPanel;
class MainWindow;
class MountTable;
class TickClock;
class Volume;
struct NewDir;

// Saving the marked files of the tree on screen, as the Save button starts it: the
// same-volume question, the folder panel, the checks of the chosen folder, then a worker
// behind the saving sheet (progress, elapsed time, Stop) that writes the files through
// RecoveredTreeSaver, the end alert, and the controls given back. The controller owns it;
// everything but the worker runs on the main thread, and the worker changes the interface
// only there, waiting each time, and only while this object lives. The main thread never
// waits for the worker.
class DataSaving {
public:
    // What a save saves.
    struct Subject {
        std::shared_ptr<Volume> volume; // reads the device; its dirRoot decides Save afterwards
        NewDir* root = nullptr; // the shown root (dirRootTemp)
        uint64_t markedData = 0;
    };
    struct Environment {
        std::shared_ptr<TickClock> clock;
        ElapsedTimeDisplay* elapsed = nullptr; // the controller's: one stop flag for all displays
        FolderPanel* folderPanel = nullptr; // a folder dialog when null; not owned
        const MountTable* mountTable = nullptr; // the machine's when null
        std::string systemRoot = {}; // where /sys is found; "" on the machine
    };
    struct AlertText {
        std::string title;
        std::string text;
    };

    DataSaving(DataSavingOwner& owner, Environment environment);
    // A save still running is stopped; it changes nothing afterwards.
    ~DataSaving();
    DataSaving(const DataSaving&) = delete;
    DataSaving& operator=(const DataSaving&) = delete;

    void setWindow(MainWindow* window) { window_ = window; }

    // saveData: closes the preview, asks the same-volume question and opens the folder
    // panel in the invoking user's home.
    void saveData(Subject subject);
    // The folder panel's completion with the chosen folder: the checks; then the controls
    // are taken and the worker starts.
    void folderChosen(const std::string& path);
    // The Stop button of the saving sheet.
    void abortDataSaving();
    // Nothing for 0; else "Saved: %.2f KB|MB|GB" and the progress bar's value.
    void updateTreeProgress(uint64_t bytes);

    bool isSaving() const { return run_ != nullptr; }
    bool abortSaving() const;
    uint64_t savedData = 0;
    bool canSaveSlashes = false;

    // The user that what is saved is handed to: PKEXEC_UID, else SUDO_UID, while running as
    // root; none otherwise.
    static std::optional<RecoveredTreeSaver::Owner> savingOwner();
    // Where the folder panel opens: the invoking user's home, else this process's.
    static std::string startFolder();
    // The alert that ends a save into path; no title when the read has told the user
    // already (the device went away).
    static AlertText endAlert(const RecoveredTreeSaver::Report& report, const std::string& path);

    static constexpr const char* kSameVolumeQuestion =
        "Please ensure that you are not saving recovered data to the same volume from which you are recovering. "
        "Saving the recovered data to the same hard drive / volume would result in permanent data loss. Do you "
        "want to continue?";
    static constexpr const char* kNonNativeQuestion =
        "It is highly recommended to save data on a Mac OS native filesystem. The volume chosen for saving data "
        "does not have, a native filesystem, \"Mac OS Extended (Journaled)\" or \"Mac OS Extended\". Click OK to "
        "continue with saving data on this volume OR click Cancel to go back and choose another volume";

private:
    struct Run;

    // The worker: the non-native question, the sheet, saveDir, the end alert, the controls.
    static void saveFilesAndFolders(const std::weak_ptr<DataSaving*>& weak, const std::shared_ptr<Run>& run);
    // saveDir:atPath: of the shown root into the chosen folder, through one read session.
    static RecoveredTreeSaver::Report saveDir(const std::weak_ptr<DataSaving*>& weak, Run& run);
    void beginSavingSheet(Run& run);
    void startElapsedTimeThreadSavingData(const std::shared_ptr<Run>& run);
    void endSavingSheet();
    void giveControlsBack(const Run& run);

    DataSavingOwner& owner_;
    Environment env_;
    std::unique_ptr<FolderPanel> ownPanel_;
    MainWindow* window_ = nullptr;
    Subject pending_; // between the question and the panel's end
    std::shared_ptr<Run> run_; // the save under way
    std::shared_ptr<DataSaving*> self_;
};
