/*
 * Takes the marked files from the save command to copies in a chosen folder, split between the
 * main thread and one worker. saveData asks and opens the folder panel; folderChosen checks the
 * answer, disables the controls and starts the worker, which runs saveFilesAndFolders. The worker
 * reaches the window and the alerts through onMainThread, and both sides share a Run whose atomic
 * flags carry the stop and progress requests. A set run_ means that a save is under way;
 * giveControlsBack clears it at the end.
 */
#include "DataSaving.h"

#include "AlertPresenter.h"
#include "DataSavingOwner.h"
#include "DeviceDisks.h"
#include "DeviceReadSession.h"
#include "ElapsedTimeDisplay.h"
#include "FileDialogFolderPanel.h"
#include "Format.h"
#include "InterfaceCommands.h"
#include "InvokingUser.h"
#include "MainThreadDispatcher.h"
#include "MainWindow.h"
#include "MountTable.h"
#include "NewDir.h"
#include "ProgressIndicator.h"
#include "SavedNodeName.h"
#include "SheetCommand.h"
#include "SizeText.h"
#include "StartThread.h"
#include "TickClock.h"
#include "Volume.h"

#include <QDir>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Runs fn on the main thread and waits; false, without running it, once the DataSaving
// has gone.
bool onMainThread(const std::weak_ptr<DataSaving*>& weak, const std::function<void(DataSaving&)>& fn)
{
    // The lambda may write to this local because performOnMainThread is told to wait.
    bool alive = false;
    performOnMainThread(
        [&] {
            if (auto self = weak.lock()) {
                alive = true;
                fn(**self);
            }
        },
        true);
    return alive;
}

} // namespace

// State of one save, held by the worker through its own shared pointer, so it stays valid when the
// DataSaving is destroyed first.
struct DataSaving::Run {
    Subject subject;
    std::string path;
    SaveFolderChecks::Verdict verdict;
    std::optional<RecoveredTreeSaver::Owner> owner;
    std::atomic<bool> abortSaving{false};
    std::atomic<bool> showSavingProgress{false};
};

DataSaving::DataSaving(DataSavingOwner& owner, Environment environment)
    : owner_(owner), env_(std::move(environment)), self_(std::make_shared<DataSaving*>(this))
{
}

DataSaving::~DataSaving()
{
    // Asks the worker to stop but does not wait for it. Its later onMainThread calls find the weak
    // pointer expired and return false.
    if (run_)
        run_->abortSaving = true;
}

bool DataSaving::abortSaving() const
{
    return run_ && run_->abortSaving;
}

std::optional<RecoveredTreeSaver::Owner> DataSaving::savingOwner()
{
    // Without root rights there is no other user to hand the files to, so no owner is set.
    if (::geteuid() != 0)
        return std::nullopt;
    auto uid = InvokingUser::uidFromEnvironment(std::getenv("PKEXEC_UID"), std::getenv("SUDO_UID"));
    if (!uid)
        return std::nullopt;
    auto user = InvokingUser::lookUp(*uid);
    // A user without an account entry keeps the uid and gets group -1, which chown takes as "leave
    // the group unchanged".
    return RecoveredTreeSaver::Owner{*uid, user ? user->gid : static_cast<gid_t>(-1)};
}

std::string DataSaving::startFolder()
{
    if (auto user = InvokingUser::current(); user && !user->home.empty())
        return user->home;
    return QDir::homePath().toStdString();
}

void DataSaving::saveData(Subject subject)
{
    // A second save is refused while one runs, since run_ holds a single save.
    if (run_ || !subject.volume || !subject.root)
        return;
    if (owner_.previewWindowIsVisible())
        owner_.previewClose();
    // Answers are button indexes, so 0 is "Yes"; anything else ends here, before pending_ is
    // replaced.
    if (owner_.alerts().runModal("Information", kSameVolumeQuestion, {"Yes", "No"}) != 0)
        return;
    pending_ = std::move(subject);
    FolderPanel* panel = env_.folderPanel;
    if (!panel) {
        if (!ownPanel_)
            ownPanel_ = std::make_unique<FileDialogFolderPanel>();
        panel = ownPanel_.get();
    }
    // The panel may answer after this object has gone, so the callback holds a weak pointer. A
    // cancelled panel gives no path and changes nothing.
    std::weak_ptr<DataSaving*> weak = self_;
    panel->beginSheet(window_, startFolder(), [weak](std::optional<std::string> chosen) {
        auto self = weak.lock();
        if (self && chosen)
            (*self)->folderChosen(*chosen);
    });
}

void DataSaving::folderChosen(const std::string& path)
{
    // Tested again because the answer arrives later than saveData's own test, and a save may have
    // begun in between.
    if (run_ || !pending_.volume)
        return;
    const MountTable& mounts = env_.mountTable ? *env_.mountTable : MountTable::system();
    SaveFolderChecks::Verdict verdict = SaveFolderChecks::check(path, pending_.markedData, pending_.volume->cPath,
        DeviceDisks(env_.systemRoot, mounts));
    // Returns before any control is disabled or any Run is made, so nothing has to be undone.
    if (verdict.refused()) {
        owner_.alerts().runModal(verdict.title, verdict.text, {"OK"});
        return;
    }
    canSaveSlashes = verdict.canSaveSlashes;
    if (window_) {
        TreeScreen& tree = *window_->treeScreen();
        for (QAbstractButton* button : {static_cast<QAbstractButton*>(tree.saveScanButton),
                 static_cast<QAbstractButton*>(tree.buttonTreeBackToPartitions),
                 static_cast<QAbstractButton*>(tree.previewButton), static_cast<QAbstractButton*>(tree.saveButton)})
            button->setEnabled(false);
        window_->windowSavingData()->textFieldSavedData->setText(QStringLiteral(" "));
    }
    owner_.setScanInfoOrSavingNotProcessing(false);
    savedData = 0;
    // Filled completely before the thread starts. From then on the two threads communicate through
    // its atomic flags.
    run_ = std::make_shared<Run>();
    run_->subject = pending_;
    run_->path = path;
    run_->verdict = verdict;
    run_->owner = savingOwner();
    std::weak_ptr<DataSaving*> weak = self_;
    StartThread([weak, run = run_] { saveFilesAndFolders(weak, run); });
}

void DataSaving::saveFilesAndFolders(const std::weak_ptr<DataSaving*>& weak, const std::shared_ptr<Run>& run)
{
    if (!run->verdict.nativeTarget) {
        // Starts as "Cancel", so that only an explicit "OK" (0) lets the save go on.
        int answer = 1;
        if (!onMainThread(weak, [&](DataSaving& s) {
                answer = s.owner_.alerts().runModal("Information", kNonNativeQuestion, {"OK", "Cancel"});
            }))
            return;
        if (answer != 0) {
            // The controls were disabled in folderChosen, so declining here has to restore them
            // too.
            onMainThread(weak, [&](DataSaving& s) { s.giveControlsBack(*run); });
            return;
        }
    }
    // Sheet and timer are set up in one main-thread call, before the first file is saved. A false
    // return means the owner has gone, so there are no controls to restore.
    if (!onMainThread(weak, [&](DataSaving& s) {
            s.beginSavingSheet(*run);
            s.startElapsedTimeThreadSavingData(run);
        }))
        return;
    RecoveredTreeSaver::Report report = saveDir(weak, *run);
    // The sheet is closed and the timer stopped before the modal alert, and the controls come back
    // only after the user has dismissed it.
    onMainThread(weak, [&](DataSaving& s) {
        s.endSavingSheet();
        if (s.env_.elapsed)
            s.env_.elapsed->stop();
        s.savedData = report.savedData;
        AlertText end = endAlert(report, run->path);
        if (!end.title.empty())
            s.owner_.alerts().runModal(end.title, end.text, {"OK"});
        s.giveControlsBack(*run);
    });
}

RecoveredTreeSaver::Report DataSaving::saveDir(const std::weak_ptr<DataSaving*>& weak, Run& run)
{
    const Volume& volume = *run.subject.volume;
    // Declared before the saver, so the session is still open while the saver works and is closed
    // after it.
    DeviceReadSession session(volume.cPath);
    // The saver gets the addresses of the two flags in run, which the caller's shared pointer
    // keeps alive throughout. Each progress report makes the worker wait for the main thread.
    RecoveredTreeSaver saver(
        {volume, {run.verdict.names, run.owner}, &SavedNodeName::of, &run.abortSaving, &run.showSavingProgress,
            [&weak](uint64_t bytes) { onMainThread(weak, [bytes](DataSaving& s) { s.updateTreeProgress(bytes); }); }});
    return saver.saveDir(run.subject.root, run.path);
}

void DataSaving::beginSavingSheet(Run& run)
{
    run.abortSaving = false;
    run.showSavingProgress = true;
    if (!window_)
        return;
    WindowSavingData& sheet = *window_->windowSavingData();
    InterfaceCommands::beginSheetWindow({&sheet, window_});
    sheet.progressTree->setIndeterminate(false);
    sheet.progressTree->setMinValue(0);
    // The bar counts bytes: with 4,000,000 marked, a report of 1,000,000 fills a quarter.
    sheet.progressTree->setMaxValue(static_cast<double>(run.subject.markedData));
    sheet.progressTree->setDoubleValue(0);
    sheet.stopSaveButton->setEnabled(true);
}

void DataSaving::startElapsedTimeThreadSavingData(const std::shared_ptr<Run>& run)
{
    if (!env_.elapsed || !env_.clock)
        return;
    std::weak_ptr<DataSaving*> weak = self_;
    // Weak as well, so the timer callback does not prolong the Run; a tick after the save has
    // ended does nothing.
    std::weak_ptr<Run> running = run;
    env_.elapsed->start(env_.clock->now(), [weak, running](const std::string& text) {
        auto self = weak.lock();
        auto r = running.lock();
        if (!self || !r)
            return;
        if (MainWindow* window = (*self)->window_)
            window->windowSavingData()->textFieldSavingTimeElapsed->setText(QString::fromStdString(text));
        // Raised again at each tick, even without a window; the saver holds a pointer to this
        // flag.
        r->showSavingProgress = true;
    });
}

void DataSaving::endSavingSheet()
{
    if (!window_)
        return;
    WindowSavingData& sheet = *window_->windowSavingData();
    sheet.progressTree->setDoubleValue(0);
    InterfaceCommands::endSheetWindow({&sheet, window_});
}

void DataSaving::giveControlsBack(const Run& run)
{
    if (window_) {
        TreeScreen& tree = *window_->treeScreen();
        const Volume& volume = *run.subject.volume;
        // A scan that was itself opened from a saved file is not offered for saving again.
        tree.saveScanButton->setEnabled(!volume.openedScanInfo);
        tree.buttonTreeBackToPartitions->setEnabled(true);
        tree.previewButton->setEnabled(owner_.outlineSelectionIsFile());
        // Follows the root's present mark instead of simply undoing the disabling; without a root
        // the button stays off.
        tree.saveButton->setEnabled(volume.dirRoot && volume.dirRoot->selected);
        window_->windowSavingData()->stopSaveButton->setEnabled(false);
    }
    owner_.setScanInfoOrSavingNotProcessing(true);
    // Compares addresses, so a Run that is no longer the current one cannot clear its successor.
    // The worker's shared pointer keeps run valid after the reset.
    if (run_.get() == &run)
        run_.reset();
}

void DataSaving::abortDataSaving()
{
    if (run_)
        run_->abortSaving = true;
}

void DataSaving::updateTreeProgress(uint64_t bytes)
{
    // A report of zero leaves the previous figure and text in place.
    if (bytes == 0)
        return;
    savedData = bytes;
    if (!window_)
        return;
    WindowSavingData& sheet = *window_->windowSavingData();
    sheet.textFieldSavedData->setText(QString::fromStdString("Saved: " + SizeText::of(bytes)));
    sheet.progressTree->setDoubleValue(static_cast<double>(bytes));
}

DataSaving::AlertText DataSaving::endAlert(const RecoveredTreeSaver::Report& report, const std::string& path)
{
    using Ending = RecoveredTreeSaver::Ending;
    switch (report.ending) {
    case Ending::Stopped:
        return {"Saving Aborted", format("Saving location was: %@", path)};
    case Ending::DeviceGone:
        // An empty title tells saveFilesAndFolders to show no alert.
        return {};
    case Ending::TargetFull:
        return {"! Not enough free disk space",
            format("The volume chosen to save data is full, so saving has stopped. What could be saved is at: %@",
                path)};
    case Ending::TargetFailed:
        return {"! Can not save",
            format("Writing to the volume chosen to save data failed (%@), so saving has stopped. What could be saved "
                   "is at: %@",
                std::strerror(report.error), path)};
    case Ending::Completed:
        break;
    }
    // Reaching the end of the tree is not enough for the plain message: with three failures the
    // text begins "3 of the marked files".
    if (report.failures.empty())
        return {"Saving Completed", format("Saved at: %@", path)};
    return {"Saving completed with errors",
        format("%@ of the marked files could not be saved completely; the system log lists each of them with the "
               "reason. The rest was saved at: %@",
            report.failures.size(), path)};
}
