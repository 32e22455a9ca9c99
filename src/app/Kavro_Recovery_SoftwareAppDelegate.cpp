/*
 * Runs the recovery program's window by turning clicks, worker results and session requests into
 * screen changes and into shared state: the scan mode, the selected Volume or drive, and the tree
 * shown. Long work runs on threads from StartThread, and results return through
 * performOnMainThread behind a weak check of self_, so a late result is dropped once the
 * controller is gone. A scan goes from goal and mode through the drive list, signatures and range
 * to updateProgress, which shows the tree. Before a worker rearranges or frees that tree,
 * dirRootTemp is set to null and the outline reloaded. The controller can exist without a window;
 * setWindow attaches one and wires its controls.
 */
#include "Kavro_Recovery_SoftwareAppDelegate.h"

#include "AlertPanelContent.h"
#include "AppGlobals.h"
#include "ButtonCommand.h"
#include "CheckController.h"
#include "CheckControllerSig.h"
#include "CommandLine.h"
#include "DataSaving.h"
#include "DesktopOpener.h"
#include "DeviceReads.h"
#include "DriveListBuilder.h"
#include "DriveTables.h"
#include "DrivesTableModel.h"
#include "ElapsedTimeDisplay.h"
#include "FileDialogSessionPanel.h"
#include "FilePreview.h"
#include "Format.h"
#include "GoalScreens.h"
#include "HoverButton.h"
#include "IgnoreMultipleClicks.h"
#include "InterfaceCommands.h"
#include "InterfaceSetUp.h"
#include "InvokingUser.h"
#include "LaunchDecision.h"
#include "LogicalDriveCell.h"
#include "MainThreadDispatcher.h"
#include "MainWindow.h"
#include "MarkedTotals.h"
#include "MessageBoxAlertPresenter.h"
#include "NewDirViewHelper.h"
#include "NewDirViewStore.h"
#include "OutlineCell.h"
#include "OutlineImageCell.h"
#include "PTScanProgressScreen.h"
#include "PartitionRecordCompletion.h"
#include "ProductVariant.h"
#include "ProgressIndicator.h"
#include "ProgressIndicatorCommand.h"
#include "ProgressScreen.h"
#include "ProgressTick.h"
#include "QuitRules.h"
#include "RawSearchModeChoice.h"
#include "RecordTableModel.h"
#include "RequestFileWatcher.h"
#include "ScanStartOptions.h"
#include "ScanStartTexts.h"
#include "ScanThreads.h"
#include "ScreenIdentifiers.h"
#include "SessionPanelDefaults.h"
#include "SharedPictures.h"
#include "SheetCommand.h"
#include "SigCatalogueEditor.h"
#include "SigCatalogueScreen.h"
#include "SigCatalogueFind.h"
#include "SignaturesScreen.h"
#include "SizeText.h"
#include "AutoRecoverySnapshot.h"
#include "HelperLauncherMain.h"
#include "SnapshotPlace.h"
#include "StartThread.h"
#include "Strings.h"
#include "SystemLog.h"
#include "TextFieldCommand.h"
#include "TickClock.h"
#include "TreeArrangements.h"
#include "TreeFind.h"
#include "TreeOutlineModel.h"
#include "TreeViewItems.h"
#include "Volume.h"
#include "VolumeSearchTableModel.h"

#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QScreen>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <unistd.h>

#ifndef VYN_SUPPORT_URL
// A build may define its own address on the command line; this one applies when none is given.
#define VYN_SUPPORT_URL "https://vyn-software.example/support"
#endif

using Controller = Kavro_Recovery_SoftwareAppDelegate;

// Fills in what depends on the running process. Members not set here, such as the alert presenter,
// the session panel, the media registry, the mount table and the scan starter, keep their
// defaults, and the controller tests for them where it needs them and falls back to its own or the
// system's.
Controller::Environment Controller::Environment::forThisProcess(int usingWhichPart)
{
    Environment environment;
    environment.usingWhichPart = usingWhichPart;
    environment.paths = AppPaths::current();
    // The snapshot folder is worked out from the executable's folder, so paths must already hold
    // the values from AppPaths::current() when this runs.
    environment.paths.snapshotFolder =
        SnapshotPlace::folder(environment.paths.executableFolder, SnapshotPlace::Rules::forThisProcess());
    environment.clock = TickClock::system();
    environment.requestRules = RequestFiles::Rules::forThisProcess(ProductVariant::sessionExtension(usingWhichPart));
    return environment;
}

// Builds all that needs no window, then reads the drive list once on the calling thread. The list
// is published straight away, but zeroTableViewDrivesList stays true so that the table shows no
// rows until a loading sheet has ended. The parts that belong to a window (tables_, preview_,
// catalogueFind_) are made in setWindow.
Controller::Kavro_Recovery_SoftwareAppDelegate(Environment environment)
    : usingWhichPart(environment.usingWhichPart), partitionListDictArray(Array::make()),
      partitionScanListDictArray(Array::make()), volumeScanFoundArray(Array::make()), env_(std::move(environment)),
      connections_(std::make_unique<QObject>()), self_(std::make_shared<Controller*>(this)),
      emptyDir_(new NewDir{}, &NewDirStore::freeNDir), arrangements_(std::make_shared<TreeArrangements>())
{
    // self_ owns a small object holding the pointer to this controller, and a weak reference to it
    // serves as a sign of life. Locking it does not keep the controller itself alive, so the check
    // is sound only when it runs on the main thread and the controller is destroyed on that same
    // thread. That is why the check sits inside the posted function and not before the posting.
    std::weak_ptr<Controller*> weak = self_;
    auto post = [weak](std::function<void()> fn) {
        performOnMainThread(
            [weak, fn = std::move(fn)] {
                if (weak.lock())
                    fn();
            },
            false);
    };
    TreeFind::Events events;
    events.counted = [this](uint32_t count) {
        if (window_)
            window_->treeScreen()->findTextField->setText(QString::fromStdString(TreeFind::matchesFoundText(count)));
    };
    events.complete = [this] { findThreadComplete(); };
    treeFind_ = std::make_unique<TreeFind>(treeReaders_, post, std::move(events));
    // A single folder named "Loading..." stands in for a tree. The outline model starts on its
    // item and goes back to it whenever reloadData is given null, so the view has a row to show
    // while no real tree may be read.
    emptyDir_->fileType = kNewDirFolder;
    NewDirStore::setFileName(std::string_view("Loading..."), emptyDir_.get());
    emptyDirHelper = std::make_unique<NewDirViewHelper>(emptyDir_.get());
    outlineModel_ = std::make_unique<TreeOutlineModel>(emptyDirHelper.get(), this);
    outlineCell_ = std::make_unique<OutlineCell>();
    outlineImageCell_ = std::make_unique<OutlineImageCell>();
    sigCatalogue_ = std::make_unique<SigCatalogueScreen>(env_.paths.resourcesFolder, env_.catalogueOpener,
        env_.beep ? env_.beep : [] { QApplication::beep(); });
    // An environment without a clock gets the system's here. This must come before tick_, elapsed_
    // and saving_ are built below, because each of them is handed env_.clock at construction.
    if (!env_.clock)
        env_.clock = TickClock::system();
    appController = this;
    tick_ = std::make_unique<ProgressTick>(env_.clock);
    elapsed_ = std::make_unique<ElapsedTimeDisplay>(env_.clock);
    // saving_ receives a bare pointer to elapsed_, so elapsed_ has to be built before it and must
    // not be replaced while saving_ is in use.
    saving_ = std::make_unique<DataSaving>(*this, DataSaving::Environment{env_.clock, elapsed_.get(), env_.folderPanel,
        env_.mountTable});
    initialDriveList();
    zeroTableViewDrivesList = true;
}

Controller::~Kavro_Recovery_SoftwareAppDelegate()
{
    // Clears the global pointer only when it still names this controller; if a newer one has put
    // itself there, that one stays. The local variable is needed because compare_exchange_strong
    // writes the value it found back into its first argument when the comparison fails.
    ControllerServices* self = this;
    appController.compare_exchange_strong(self, nullptr);
}

// Wraps fn so that it can be called from any thread: each call queues fn on the main thread, does
// not wait for it, and drops it if the controller has gone by then. fn is copied into each posted
// function and not moved, so the result can be called repeatedly, as the timers do.
std::function<void()> Controller::later(std::function<void(Controller&)> fn)
{
    std::weak_ptr<Controller*> weak = self_;
    return [weak, fn = std::move(fn)] {
        performOnMainThread(
            [weak, fn] {
                if (auto self = weak.lock())
                    fn(**self);
            },
            false);
    };
}

// The environment's presenter wins. Otherwise a message-box presenter is made on first use with
// the present window as its parent; setWindow discards it, so the next alert gets one made for the
// new window.
AlertPresenter& Controller::alerts()
{
    if (env_.alerts)
        return *env_.alerts;
    if (!ownAlerts_)
        ownAlerts_ = std::make_unique<MessageBoxAlertPresenter>(window_);
    return *ownAlerts_;
}

// ControllerServices

void Controller::runAlertPanel(const ArrayRef& alertRequest)
{
    if (auto content = AlertPanelContent::fromRequest(alertRequest))
        alerts().runModal(content->title, content->text, content->buttons);
}

void Controller::terminateApp()
{
    previewClose();
    QCoreApplication::quit();
}

// Handles one progress record of the scan. A record without "Tree Complete" only updates the
// screen. With that key the old views are dropped first, then dirRootTemp is pointed at the
// Volume's new tree, and scanIsRunning is cleared before showTree, because showTree may open a
// modal alert and events handled during it must already find the scan ended.
void Controller::updateProgress(const DictRef& update)
{
    if (!update)
        return;
    if (window_)
        window_->progressScreen()->showUpdate(*update, mainScanStatus);
    if (!update->contains("Tree Complete"))
        return;
    if (window_)
        window_->progressScreen()->scanningProgressIndicator->stopAnimation();
    startTreeViewsAfresh();
    dirRootTemp = selectedVolume ? selectedVolume->dirRoot : nullptr;
    scanIsRunning = false;
    showTree();
}

// One record may carry both keys. The tables are then refilled for "Volumes Found" before "Scan
// Complete" leads to showPTScanList, which completes the found records and fills the tables once
// more.
void Controller::updateVolumeScanProgress(const DictRef& update)
{
    if (!update)
        return;
    if (update->contains("Volumes Found"))
        fillCellArrayPTList();
    if (window_)
        window_->ptScanProgressScreen()->showUpdate(*update);
    if (update->contains("Scan Complete")) {
        scanIsRunning = false;
        showPTScanList();
    }
}

// Each tick looks up selectedVolume afresh, so the timer does not keep a released Volume alive and
// follows a replaced one. The local shared pointer holds the Volume for the length of the call.
// setUpTimerForDMedia does the same for the selected drive on the same tick_.
void Controller::setUpTimer()
{
    tick_->start(later([](Controller& c) {
        if (auto volume = c.selectedVolume)
            volume->myTimerFireMethod();
    }));
}

void Controller::setUpTimerForDMedia()
{
    tick_->start(later([](Controller& c) {
        if (auto drive = c.selectedDrive)
            drive->myTimerFireMethod();
    }));
}

void Controller::invalidateTimer()
{
    tick_->invalidate();
}

// The scan waits on its pause until the snapshot thread has written the pair from the state
// of this moment.
void Controller::rawScanStarted(const std::string&)
{
    // The local copy keeps the Volume alive for the snapshot thread even if the selection changes
    // meanwhile. Without a Volume there is nothing to pause or to write.
    std::shared_ptr<Volume> volume = selectedVolume;
    if (!volume)
        return;
    setSelectedVolumePauseThread(true);
    // The thread gets copies of the two partition lists, since the controller empties and refills
    // its own lists in place. A null list stays null.
    auto copyOf = [](const ArrayRef& list) { return list ? std::make_shared<Array>(*list) : nullptr; };
    AutoRecoverySnapshot::Scan scan;
    scan.volume = volume;
    scan.state = {mainScanStatus, treeScanMode, scanMode, rawSearchMode, isPTListOrPTScanListChosen,
        copyOf(partitionListDictArray), copyOf(partitionScanListDictArray)};
    // A search that was itself resumed starts counting from the position read from its snapshot; a
    // new one starts at 0.
    scan.resumed = volume->autoCrashRecovery;
    scan.firstUnit = scan.resumed ? autoRecBeginSize : 0;

    std::weak_ptr<Controller*> weak = self_;
    // Passes true to performOnMainThread, so the snapshot thread waits until the function has run.
    // The sheet is therefore up before writing goes on, and an alert is answered before the thread
    // continues. bringToFront is made with later instead and is merely queued.
    auto onMainThread = [weak](std::function<void(Controller&)> fn) {
        performOnMainThread(
            [weak, fn] {
                if (auto self = weak.lock())
                    fn(**self);
            },
            true);
    };
    AutoRecoverySnapshot::Hooks hooks;
    hooks.savingSheet = [onMainThread](bool shown) {
        onMainThread([shown](Controller& c) { c.showSavingAutoRecoverySession(shown); });
    };
    hooks.cannotCreate = [onMainThread] {
        onMainThread([](Controller& c) {
            c.alerts().runModal("!Error", "Cannot create file at selected path", {"OK"});
        });
    };
    // The product variant and the paths are copied into locals because the launcher hook runs on
    // the snapshot thread, where the controller must not be touched.
    const int part = usingWhichPart;
    const AppPaths paths = env_.paths;
    hooks.startLauncher = env_.helperLauncherMain ? env_.helperLauncherMain
                                                  : std::function<int()>([paths, part] { return HelperLauncherMain(paths, part); });
    hooks.bringToFront = later([](Controller& c) { c.bringMainWindowToFront(); });
    StartThread([paths, rules = env_.requestRules, scan = std::move(scan), hooks = std::move(hooks)] {
        AutoRecoverySnapshot::rawScanStartedThread(paths, rules, scan, hooks);
    });
}

void Controller::setSelectedVolumePauseThread(bool value)
{
    if (selectedVolume)
        selectedVolume->setPauseThread(value);
}

void Controller::showSavingAutoRecoverySession(bool shown)
{
    if (window_)
        showAutoRecoverySheet(window_->windowSavingAutoRecoverySession(),
            window_->windowSavingAutoRecoverySession()->progressSavingAutoRecoverySession, shown);
}

// Showing puts the sheet up before its bar is animated; hiding goes the other way round, so the
// bar is at rest when the sheet closes. Both the saving and the loading sheet of the snapshot use
// this.
void Controller::showAutoRecoverySheet(QDialog* sheet, ProgressIndicator* progress, bool shown)
{
    if (shown) {
        beginSheetWindow({sheet, window_});
        updateProgressIndicator({progress, true, true});
    } else {
        updateProgressIndicator({progress, std::nullopt, false});
        endSheetWindow({sheet, window_});
    }
}

void Controller::rawScanCompleted()
{
    AutoRecoverySnapshot::rawScanCompleted(env_.paths, env_.requestRules);
}

void Controller::previewClose()
{
    if (preview_)
        preview_->previewClose();
}

// Returns the shared list itself and not a copy of its records. The lock covers just the reading
// of the pointer; a list already handed out remains usable after publishDriveList, because
// publishing replaces the pointers and leaves the old lists as they were.
ArrayRef Controller::driveDictArray() const
{
    std::lock_guard<std::mutex> lock(driveListMutex_);
    return driveDictArray_;
}

ArrayRef Controller::volumeDictArray() const
{
    std::lock_guard<std::mutex> lock(driveListMutex_);
    return volumeDictArray_;
}

ArrayRef Controller::volumeDictArrayHFSOnly() const
{
    std::lock_guard<std::mutex> lock(driveListMutex_);
    return volumeDictArrayHFSOnly_;
}

bool Controller::readSaveSector(uint64_t sector, uint32_t count, uint32_t bytesPerSector, std::span<uint8_t> buffer,
    const std::string& volumePath)
{
    return DeviceReads::silentRead({volumePath, sector, count, bytesPerSector, buffer});
}

// Gathers on the main thread all that buildDriveList needs, so the worker can build the list
// without touching the controller. The registry and the mount table travel as bare pointers and
// must outlive the thread that uses them.
Controller::DriveListSource Controller::driveListSource() const
{
    return {env_.mediaRegistry ? env_.mediaRegistry : &MediaRegistry::system(),
        env_.mountTable ? env_.mountTable : &MountTable::system(), storageIconFolder()};
}

DriveList Controller::buildDriveList(const DriveListSource& source)
{
    return DriveListBuilder(*source.registry, *source.mountTable, source.iconFolder).initialDriveList();
}

// All three lists change under one lock, so a getter on another thread waits until the whole set
// has been replaced. The tables do not notice this by themselves: fillCellArray must follow for
// the rows to change.
void Controller::publishDriveList(DriveList built)
{
    std::lock_guard<std::mutex> lock(driveListMutex_);
    driveDictArray_ = std::move(built.driveDictArray);
    volumeDictArray_ = std::move(built.volumeDictArray);
    volumeDictArrayHFSOnly_ = std::move(built.volumeDictArrayHFSOnly);
}

void Controller::initialDriveList()
{
    publishDriveList(buildDriveList(driveListSource()));
}

// An empty resources folder gives an empty result; appending to it would otherwise yield a path
// unrelated to the program's resources.
std::string Controller::storageIconFolder() const
{
    if (env_.paths.resourcesFolder.empty())
        return {};
    return Strings::stringByAppendingPathComponent(env_.paths.resourcesFolder, "storage-icons");
}

void Controller::refreshDrivesList()
{
    startDrivesLoading();
}

// Hides the rows, counts the loading in drivesLoadings_ and hands the rest to a worker. The count
// goes down again in the worker's last step on the main thread, which also runs when no list was
// built because a search is being resumed.
void Controller::startDrivesLoading()
{
    setZeroTableViewDrivesList(true);
    ++drivesLoadings_;
    std::weak_ptr<Controller*> weak = self_;
    StartThread([weak, source = driveListSource()] { runSheetForDrivesLoading(weak, source); });
}

// The list is built here, off the main thread: reading the first sectors of every volume
// may take long on a failing disk, and the sheet says why the window waits meanwhile.
void Controller::runSheetForDrivesLoading(const std::weak_ptr<Controller*>& controller, const DriveListSource& source)
{
    // Runs fn on the main thread, waits for it, and tells whether the controller was still there.
    // Waiting is what allows the captures by reference, since the locals they name live on this
    // worker's stack.
    auto onMainThread = [&controller](std::function<void(Controller&)> fn) {
        bool ran = false;
        performOnMainThread(
            [&controller, &fn, &ran] {
                if (auto self = controller.lock()) {
                    fn(**self);
                    ran = true;
                }
            },
            true);
        return ran;
    };
    bool resuming = false;
    // The resume flag is read on the main thread together with hiding the rows. While an
    // interrupted search is being resumed, no sheet is shown and no list is built, because the
    // Volume comes from the snapshot.
    bool alive = onMainThread([&resuming](Controller& c) {
        c.setZeroTableViewDrivesList(true);
        resuming = autoStartAfterRawCrash;
    });
    // The list is built only if the step that puts the sheet up really ran; a controller destroyed
    // in between ends the work here without reading any disk.
    if (alive && !resuming && onMainThread([](Controller& c) { c.beginLoadingDrivesSheet(); })) {
        DriveList built = buildDriveList(source);
        // The order matters: the lists are published and the table refilled while its rows are
        // still hidden, and ending the sheet then lets sheetDidEnd choose the display mode from
        // the new lists and show the rows. The drive list screen is chosen only for a scanMode
        // from 0 to 5.
        onMainThread([&built](Controller& c) {
            c.publishDriveList(std::move(built));
            c.fillCellArray();
            // Ending the sheet runs sheetDidEnd before this returns.
            c.endLoadingDrivesSheet();
            if (c.scanMode >= 0 && c.scanMode <= 5)
                c.selectTabViewItemWithIdentifier(Screens::DrivesList);
        });
    }
    onMainThread([](Controller& c) {
        c.setDrivesListHeading();
        c.showAddRemoveFileTypeButtons(c.scanMode == 4 || c.scanMode == 5);
        --c.drivesLoadings_;
    });
}

// Uses the form of beginSheetWindow that reports the sheet's end. With the plain form sheetDidEnd
// would not run, and the drive rows would stay hidden after loading.
void Controller::beginLoadingDrivesSheet()
{
    if (!window_)
        return;
    WindowLoadingDrives* sheet = window_->windowLoadingDrives();
    beginSheetWindowWithContextInfoAndOthers({sheet, window_});
    ProgressIndicatorCommand animate;
    animate.progressIndicator = sheet->progressIndicatorLoadingDrives;
    animate.animation = true;
    updateProgressIndicator(animate);
}

void Controller::endLoadingDrivesSheet()
{
    if (!window_)
        return;
    WindowLoadingDrives* sheet = window_->windowLoadingDrives();
    ProgressIndicatorCommand stop;
    stop.progressIndicator = sheet->progressIndicatorLoadingDrives;
    stop.animation = false;
    updateProgressIndicator(stop);
    endSheetWindow({sheet, nullptr});
}

// Worker messages

void Controller::updateButton(const ButtonCommand& command)
{
    InterfaceCommands::updateButton(command);
}

void Controller::updateTextField(const TextFieldCommand& command)
{
    InterfaceCommands::updateTextField(command);
}

void Controller::beginSheetWindow(const SheetCommand& command)
{
    InterfaceCommands::beginSheetWindow(command);
}

// Ties the sheet's end to sheetDidEnd. The text passed as context is compared there word for word,
// so both places must change together. The QPointer becomes null if the dialog is deleted first,
// which sheetDidEnd allows for.
void Controller::beginSheetWindowWithContextInfoAndOthers(const SheetCommand& command)
{
    std::weak_ptr<Controller*> weak = self_;
    QPointer<QDialog> sheet = command.sheetWindow;
    InterfaceCommands::beginSheetWindow(command, [weak, sheet](int returnCode) {
        if (auto self = weak.lock())
            (*self)->sheetDidEnd(sheet, returnCode, "window loading drives ended");
    });
}

void Controller::endSheetWindow(const SheetCommand& command)
{
    InterfaceCommands::endSheetWindow(command);
}

void Controller::updateProgressIndicator(const ProgressIndicatorCommand& command)
{
    InterfaceCommands::updateProgressIndicator(command);
}

// Start-up

void Controller::applicationDidFinishLaunching()
{
    // Acts on the launch decision first and starts the request watcher last. When a search is
    // resumed, the flag is set before the snapshot is loaded, because chooseGoal, chooseMode and
    // the drive loading all read it. Requests found by the watcher later arrive on the main thread
    // through later.
    LaunchDecision::Result result =
        LaunchDecision::decide(autoStartAfterRawCrash, env_.paths, env_.requestRules, alerts());
    if (result.action == LaunchDecision::Action::ResumeAutoRecovery) {
        autoStartAfterRawCrash = true;
        openScanInfoAutoRecoveryAndScanThread();
    } else if (result.action == LaunchDecision::Action::OpenSession) {
        openScanInfoFile(result.sessionPath);
    }
    watcher_ = std::make_unique<RequestFileWatcher>(env_.paths.applicationFolder, env_.requestRules, env_.clock);
    watcher_->start(later([](Controller& c) { c.openFilePathFileDetected(); }),
        later([](Controller& c) { c.bringMainWindowToFront(); }));
}

void Controller::openFilePathFileDetected()
{
    RequestFiles::OpenRequest request = RequestFiles::takeOpenFileRequest(env_.paths.applicationFolder, env_.requestRules);
    if (request.status == RequestFiles::Status::Accepted)
        openScanInfoFile(request.sessionPath);
}

void Controller::bringMainWindowToFront()
{
    makeMainWindowFront();
}

// The window system decides about focus; asking for activation is all a program can do.
void Controller::makeMainWindowFront()
{
    if (!window_)
        return;
    if (window_->isMinimized())
        window_->showNormal();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

// Quitting

void Controller::terminateApplication()
{
    if (QuitRules::decide(*this) == QuitRules::Verdict::Quit)
        terminateApp();
}

int Controller::promptForScanInfoSaving()
{
    return QuitRules::promptForScanInfoSaving(*this);
}

// Serves as the step after a save. A save that was refused, cancelled or failed does not set
// scanInfoSaved, so the program then stays open unless the session had been saved or opened from a
// file before. Without a selected Volume nothing happens.
void Controller::quitIfSessionSaved()
{
    if (selectedVolume && selectedVolume->scanInfoSaved)
        terminateApp();
}

// Refuses for a window other than the main one and whenever the quit rules do not answer Quit. The
// preview is closed here when a screen other than the tree is in front; otherwise it stays until
// terminateApp closes it.
bool Controller::windowShouldClose(QWidget* window)
{
    if (!window_ || window != window_)
        return false;
    if (QuitRules::decide(*this) != QuitRules::Verdict::Quit)
        return false;
    if (window_->currentScreen() != Screens::Tree)
        previewClose();
    return true;
}

void Controller::windowWillClose(QWidget* window)
{
    if (window_ && window == window_)
        terminateApp();
}

// Small commands

void Controller::displayAboutPanel()
{
    if (!window_)
        return;
    // The panel is made on the first call and kept, so later calls merely bring it forward. It is
    // not modal and is shown with show, so the rest of the window stays usable and this method
    // returns at once.
    if (!aboutPanel_) {
        aboutPanel_ = new QMessageBox(QMessageBox::Information, QStringLiteral("About"),
            QStringLiteral("Vyn Software File Recovery"), QMessageBox::Ok, window_);
        aboutPanel_->setInformativeText(QStringLiteral("Version %1\n\nRecovers deleted and lost files, photos and volumes.")
                .arg(QString::fromUtf8(CommandLine::version())));
        aboutPanel_->setWindowModality(Qt::NonModal);
        aboutPanel_->setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    aboutPanel_->show();
    aboutPanel_->raise();
    aboutPanel_->activateWindow();
}

void Controller::help()
{
    std::string manual = env_.paths.applicationFolder + "/Manual/Vyn Vivariri Divariro/HTML/index.html";
    std::error_code error;
    // The tests run from left to right: an empty application folder ends them, then a missing
    // manual, and only then is the desktop asked to open it. The error_code form of
    // is_regular_file reports trouble as false without throwing. The address is fully encoded
    // because the path holds spaces, each of which becomes %20. If any step fails, the alert names
    // the expected path.
    bool opened = !env_.paths.applicationFolder.empty() && std::filesystem::is_regular_file(manual, error)
        && DesktopOpener::open(QUrl::fromLocalFile(QString::fromStdString(manual))
                                   .toString(QUrl::FullyEncoded)
                                   .toStdString());
    if (!opened)
        alerts().runModal("Help Not Available",
            "The help manual could not be opened. It is installed with the program at:\n" + manual, {"OK"});
}

void Controller::openSupportPage()
{
    DesktopOpener::open(VYN_SUPPORT_URL);
}

// Lets go of everything bound to the old window before window_ changes, then builds the same parts
// for the new one. Passing null stops after the first half and leaves the controller without a
// window. The three calls at the end rely on the parts made before them, with awakeFromNib last
// because it shows the start screen.
void Controller::setWindow(MainWindow* window)
{
    tables_.reset();
    preview_.reset();
    sigCatalogue_->setWindow(nullptr);
    catalogueFind_.reset();
    window_ = window;
    ownAlerts_.reset(); // message boxes stand over the new window
    saving_->setWindow(window);
    if (!window)
        return;
    std::weak_ptr<Controller*> weak = self_;
    // The preview takes exactly one selected row of the tree shown, with its Volume.
    auto selection = [this] {
        // Without a window, or while the placeholder is shown, both members stay unset. With no
        // row or several rows selected the Volume is given but no item.
        FilePreview::Selection selected;
        if (!window_ || outlineModel_->showsPlaceholder())
            return selected;
        QModelIndexList rows = window_->treeScreen()->outlineViewData->selectionModel()->selectedRows();
        if (rows.size() == 1)
            selected.item = TreeOutlineModel::itemOf(rows.first());
        selected.volume = selectedVolume;
        return selected;
    };
    preview_ = std::make_unique<FilePreview>(*window->previewWindow(), pictures,
        [this]() -> AlertPresenter& { return alerts(); }, selection,
        [weak](std::function<void()> fn) {
            performOnMainThread(
                [weak, fn = std::move(fn)] {
                    if (weak.lock())
                        fn();
                },
                false);
        },
        [this](std::function<void()> stop) -> std::shared_ptr<void> {
            // Registers the preview as a reader of the tree and hides the reader's type behind a
            // shared_ptr<void>: the registration lasts as long as the preview keeps that pointer.
            // stop is passed on so that a reader in the way of a worker can be told to give up.
            return std::make_shared<TreeReaders::Reader>(enterTreeReader(std::move(stop)));
        });
    // These connections have the window as their context, and a window can outlive the controller,
    // so each call checks the weak reference first. The connections made in connectNavigation use
    // connections_ as context, which goes with the controller, and can therefore capture it
    // directly.
    auto run = [weak](void (Controller::*command)()) {
        return [weak, command] {
            if (auto self = weak.lock())
                ((**self).*command)();
        };
    };
    window->shouldClose = [weak, window] {
        auto self = weak.lock();
        return self && (*self)->windowShouldClose(window);
    };
    window->willClose = [weak, window] {
        if (auto self = weak.lock())
            (*self)->windowWillClose(window);
    };
    QObject::connect(window->quitAction, &QAction::triggered, window, run(&Controller::terminateApplication));
    QObject::connect(window->helpAction, &QAction::triggered, window, run(&Controller::help));
    QObject::connect(window->supportAction, &QAction::triggered, window, run(&Controller::openSupportPage));
    QObject::connect(window->aboutAction, &QAction::triggered, window, run(&Controller::displayAboutPanel));
    QObject::connect(window->menuItemOpenRecoverySession, &QAction::triggered, window, [weak, window] {
        if (auto self = weak.lock())
            (*self)->open(window->menuItemOpenRecoverySession);
    });
    // In Qt a view gets a new selection model when its model is set. The tables and the signature
    // outline must therefore have their models before connectNavigation connects to their
    // selection models, or the connections would miss the ones in use.
    tables_ = std::make_unique<DriveTables>(*window);
    sigCatalogue_->setWindow(window);
    catalogueFind_ = std::make_unique<SigCatalogueFind>(*window->signaturesScreen(),
        SigCatalogueFind::Hooks{.reveal = [this](SigNode& node) { sigCatalogue_->revealNode(node); },
            .reloadMarks = [this](SigNode&) { sigCatalogue_->outlineModel().reloadMarks(); },
            .countSig = [this] { sigCatalogue_->countSig(); }});
    connectNavigation();
    connectTreeScreen();
    awakeFromNib();
}

// Brings a new window to its starting state; setWindow calls it once the tables, the catalogue and
// the preview exist. The pictures must be loaded before the picture buttons, the gauge and the
// start screen take them, and the window must be centred before its place is recorded.
void Controller::awakeFromNib()
{
    if (!window_)
        return;
    MainWindow& w = *window_;
    QObject* context = connections_.get();
    // 1. The variant's session file extension.
    scanInfoFileExtension = ProductVariant::sessionExtension(usingWhichPart);
    // 2. The pictures; a double click on the arrangement buttons starts one rearrangement only.
    IgnoreMultipleClicks::install(w.treeScreen()->buttonTreeFileTypesToggle);
    IgnoreMultipleClicks::install(w.treeScreen()->buttonTreeShowDeleted);
    loadSharedPictures();
    pictures = InterfacePictures::load();
    // 3. The picture buttons.
    InterfaceSetUp::setUpPictureButtons(w, pictures);
    // 4. The tree outline's model and cells (the tables' come with their models); 5. busy
    // bars are animated by the toolkit.
    InterfaceSetUp::setUpTreeOutline(w, *outlineModel_, *outlineCell_, *outlineImageCell_);
    // Has to follow setUpTreeOutline, because giving the view its model also gives it the
    // selection model whose signal is wanted here.
    QObject::connect(w.treeScreen()->outlineViewData->selectionModel(), &QItemSelectionModel::selectionChanged,
        context, [this] { outlineViewSelectionDidChange(); });
    // 6, 7. Blank progress texts; the gauge.
    InterfaceSetUp::blankProgressFields(w);
    InterfaceSetUp::setUpRecoverySpeedGauge(w, pictures);
    // 8. The find fields and the catalogue find's stepper.
    InterfaceSetUp::setUpFindFields(w);
    QObject::connect(w.treeScreen()->findField, &QLineEdit::returnPressed, context, [this] { find(); });
    QObject::connect(w.signaturesScreen()->findFTSearchField, &QLineEdit::returnPressed, context,
        [this] { findFileTypes(); });
    QObject::connect(w.signaturesScreen()->stepperFT, &QSpinBox::valueChanged, context, [this] { stepperFTClicked(); });
    // 9. A double click in the tree previews.
    QObject::connect(w.treeScreen()->outlineViewData, &QAbstractItemView::doubleClicked, context, [this] { preview(); });
    QObject::connect(w.treeScreen()->saveButton, &QAbstractButton::clicked, context, [this] { saveData(); });
    QObject::connect(w.windowSavingData()->stopSaveButton, &QAbstractButton::clicked, context,
        [this] { abortDataSaving(); });
    // 10, 11. Buttons that wait for a selection; the preview window's place.
    InterfaceSetUp::disableTreeButtons(w);
    InterfaceSetUp::placePreviewWindow(w);
    // 12. The main window centred on its screen; its place and size kept. The frame the
    // window system adds is not known before the window is shown: the place kept is the
    // window's own, which is also what restoring it takes.
    centreMainWindow();
    // treeBackButtonClicked and gotoHome put the window back to this frame when the user leaves
    // the tree screen, so it must be read after the centring above.
    initialWindowFrame = w.geometry();
    initialWindowSize = w.size();
    // 13, 14. Tool tips; the tree screen's and the preview's controls.
    InterfaceSetUp::setToolTips(w);
    InterfaceSetUp::setUpTreeAndPreview(w);
    // 15. The window to the front, and again once the desktop has settled.
    makeMainWindowFront();
    // The timer has connections_ as its context, so it does not fire any more once the controller
    // has been destroyed.
    QTimer::singleShot(1000, context, [this] { makeMainWindowFront(); });
    // 16, 17. The drive list's heading is not for selecting; the variant's start screen.
    w.drivesListScreen()->textFieldHeadingDriveListTab->setTextInteractionFlags(Qt::NoTextInteraction);
    InterfaceSetUp::showStartScreen(w, pictures, usingWhichPart);
}

// Progress loops

void Controller::startElapsedTimeThread()
{
    // scanStartDate must be set before this call, since the display counts from it. Without a
    // window the target field is null, and the display still runs.
    elapsed_->start(scanStartDate, showElapsedIn(window_ ? window_->progressScreen()->textFieldScanTimeElapsed : nullptr));
}

void Controller::startElapsedTimeThreadScanForVolumes()
{
    elapsed_->start(scanStartDate,
        showElapsedIn(window_ ? window_->ptScanProgressScreen()->textFieldScanForVolumesTimeElapsed : nullptr));
}

// Makes the function through which a worker moves a bar. The first value that meets a busy bar
// stops the animation and gives the bar the range 0 to maxValue; a bar that is already measured
// keeps its own range. With maxValue 500 and values 20 and 40, the first call sets the range and
// shows 20, and the second just moves to 40. Values for a deleted bar or controller are dropped.
std::function<void(double)> Controller::progressIn(ProgressIndicator* bar, double maxValue)
{
    std::weak_ptr<Controller*> weak = self_;
    QPointer<ProgressIndicator> target = bar;
    return [weak, target, maxValue](double value) {
        performOnMainThread(
            [weak, target, maxValue, value] {
                if (!weak.lock() || !target)
                    return;
                if (target->isIndeterminate()) {
                    target->stopAnimation();
                    target->setIndeterminate(false);
                    target->setMinValue(0);
                    target->setMaxValue(maxValue);
                }
                target->setDoubleValue(value);
            },
            false);
    };
}

std::function<void(const std::string&)> Controller::showElapsedIn(QWidget* field)
{
    std::weak_ptr<Controller*> weak = self_;
    QPointer<QWidget> target = field;
    return [weak, target](const std::string& text) {
        if (auto self = weak.lock())
            (*self)->updateTextField({target.data(), text});
    };
}

bool Controller::timerValid() const
{
    return tick_->timerValid();
}

bool Controller::stopElapsedTimeThread() const
{
    return elapsed_->stopElapsedTimeThread();
}

std::string Controller::getTimeFormStringForInterval(double seconds)
{
    return ElapsedTimeDisplay::getTimeFormStringForInterval(seconds);
}

// The tree outline

NewDir* Controller::shownRoot() const
{
    // dirRootTemp first: while a tree is freed it is null and the Volume is not looked at.
    if (dirRootTemp && selectedVolume && selectedVolume->dirRoot)
        return dirRootTemp;
    return nullptr;
}

// Shows the items of the present tree, or the placeholder when shownRoot is null. Calling it right
// after dirRootTemp is cleared is how the outline drops its hold on items that a worker is about
// to change or free.
void Controller::reloadOutlineData()
{
    NewDir* shown = shownRoot();
    outlineModel_->reloadData(shown ? shown->viewHelper : nullptr);
}

// With a parent, the item is added below it in the tree at hand. Without one, a whole new set of
// items replaces the old root item, and the outline is moved to the placeholder first because it
// would otherwise still refer to the items being replaced.
void Controller::generateViewHelperFor(NewDir* dir, NewDir* parent)
{
    if (parent) {
        TreeViewItems::generateViewHelperFor(dir, parent);
        return;
    }
    if (arrangements_->dirRootHelper() && !outlineModel_->showsPlaceholder())
        outlineModel_->reloadData(nullptr);
    arrangements_->setDirRootHelper(TreeViewItems::generateViewHelperFor(dir, nullptr));
}

NewDirViewHelper* Controller::dirRootHelper() const
{
    return arrangements_->dirRootHelper();
}

NewDir* Controller::dirRootFileTypes() const
{
    return arrangements_->dirRootFileTypes();
}

NewDir* Controller::dirRootDeleted() const
{
    return arrangements_->dirRootDeleted();
}

NewDir* Controller::dirRootFileTypesDeleted() const
{
    return arrangements_->dirRootFileTypesDeleted();
}

// scanInfoOrSavingNotProcessing is true when nothing is running, so true here means that marks may
// change. While data or a session is being saved or opened the marks must hold still, since that
// work reads or installs them; the user is told and the caller gives up.
bool Controller::marksMayChange()
{
    if (scanInfoOrSavingNotProcessing)
        return true;
    alerts().runModal("Process Running",
        "Can not check/uncheck while current process (Data Saving/Recovery Session Saving/Recovery Session "
        "Opening) is running. Please wait for the process to finish first.",
        {"OK"});
    return false;
}

// CheckController changes the marks in the tree itself; the view and the totals follow afterwards.
// Recounting before run would show the totals of the old marks.
void Controller::outlineMarkClicked(NewDirViewHelper* item, bool value)
{
    if (!marksMayChange())
        return;
    CheckController(item->newDir(), value ? 1 : 0).run();
    marksChanged(item);
    countMarkedDataAndFiles();
}

void Controller::marksChanged(NewDirViewHelper* item)
{
    outlineModel_->reloadMarks(item);
    if (window_) {
        // Rows further down the item's subtree changed too; they are redrawn with the rest.
        window_->treeScreen()->outlineViewData->viewport()->update();
        // Save follows the root's selected field and is enabled only when that is 1. The field is
        // read from the tree shown, so the caller must have changed the marks before calling this.
        window_->treeScreen()->saveButton->setEnabled(dirRootTemp && dirRootTemp->selected == 1);
    }
}

// Preview is offered only when exactly one row is selected and it is a file. A preview window that
// is already open follows each change of selection, including those made by showMatch.
void Controller::outlineViewSelectionDidChange()
{
    if (!window_)
        return;
    window_->treeScreen()->previewButton->setEnabled(outlineSelectionIsFile());
    if (previewWindowIsVisible())
        preview();
}

bool Controller::outlineSelectionIsFile() const
{
    if (!window_)
        return false;
    QModelIndexList rows = window_->treeScreen()->outlineViewData->selectionModel()->selectedRows();
    const NewDirViewHelper* item = rows.size() == 1 ? TreeOutlineModel::itemOf(rows.first()) : nullptr;
    return item && item->fileType() == kNewDirFile;
}

// Counts the marks of the whole tree shown from its root, so the totals do not drift through
// repeated marking. Save can be enabled here but is not disabled; marksChanged and showTree take
// care of that.
void Controller::countMarkedDataAndFiles()
{
    MarkedTotals totals;
    if (dirRootTemp)
        totals.countMarkedDir(dirRootTemp);
    markedData = totals.markedData;
    markedFiles = totals.markedFiles;
    if (!window_)
        return;
    window_->treeScreen()->textFieldMarkedData->setText(
        QString::fromStdString(format("%@ in %@ Files", SizeText::inTables(markedData), markedFiles)));
    if (dirRootTemp && dirRootTemp->selected == 1)
        window_->treeScreen()->saveButton->setEnabled(true);
}

bool Controller::previewWindowIsVisible() const
{
    return window_ && window_->previewWindow()->isVisible();
}

bool Controller::outlineRowIsSelected(const NewDirViewHelper* item) const
{
    if (!window_)
        return false;
    return window_->treeScreen()->outlineViewData->selectionModel()->isSelected(outlineModel_->indexOf(item));
}

void Controller::outlineViewSelectionDidChange(QTreeView* outlineView)
{
    if (window_ && outlineView == window_->signaturesScreen()->outlineViewSig)
        sigCatalogue_->outlineViewSelectionDidChange();
    else if (window_ && outlineView == window_->treeScreen()->outlineViewData)
        outlineViewSelectionDidChange();
}

// The tree's life on screen

namespace {

// A string_view need not end in a zero byte, so the length is passed along with the pointer.
QString qText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string titleOf(const QAbstractButton* button)
{
    return button->text().toStdString();
}

// A sheet still up from before goes first; done() hides it before returning.
void closeIfVisible(QDialog* sheet)
{
    if (sheet->isVisible())
        sheet->done(0);
}

} // namespace

// The title is more than a label: runSheetForPreparingTree reads the titles of both buttons back
// and hands them to prepareTree to decide which arrangement comes next. Each of the four known
// titles has its picture; another text is set without changing the icon.
void Controller::showArrangementTitle(QAbstractButton* button, std::string_view title)
{
    const QIcon* picture = title == TreeArrangements::kFileTypesView ? &pictures.file_Types_View
        : title == TreeArrangements::kDataView                       ? &pictures.data_View
        : title == TreeArrangements::kShowDeleted                    ? &pictures.folder_Delete
        : title == TreeArrangements::kShowAll                        ? &pictures.folder_Select
                                                                     : nullptr;
    button->setText(qText(title));
    if (picture)
        button->setIcon(*picture);
}

// The outline and the find let go first, because replacing arrangements_ may destroy the items
// they point to. A worker that still holds the old arrangements keeps them alive, and preparedTree
// recognises by comparing pointers that they are out of date.
void Controller::startTreeViewsAfresh()
{
    if (!outlineModel_->showsPlaceholder())
        outlineModel_->reloadData(nullptr);
    treeFind_->dropFinds();
    arrangements_ = std::make_shared<TreeArrangements>();
}

// Shows the tree of a finished scan; dirRootTemp must already point at it. Without a tree just the
// buttons, the abort question and the clock are dealt with. Tree building happens here on the main
// thread, between putting the sheet up and taking it down.
void Controller::showTree()
{
    TreeScreen* tree = window_ ? window_->treeScreen() : nullptr;
    if (tree) {
        showArrangementTitle(tree->buttonTreeFileTypesToggle, TreeArrangements::kFileTypesView);
        showArrangementTitle(tree->buttonTreeShowDeleted, TreeArrangements::kShowDeleted);
        // The question whether to stop has no more meaning: the scan is over.
        closeIfVisible(window_->alertWindowForAbort());
    }
    elapsed_->stop();
    const bool fromFile = selectedVolume && selectedVolume->openedScanInfo;
    if (selectedVolume && selectedVolume->dirRoot && dirRootTemp) {
        WindowPreparingTree* sheet = window_ ? window_->windowPreparingTree() : nullptr;
        if (tree) {
            tree->textFieldTreeStatus->setText(QStringLiteral(" "));
            tree->findTextField->setText(QString());
            tree->findTextFieldSelectedIndex->setText(QStringLiteral(" "));
            closeIfVisible(sheet);
            sheet->progressIndicatorPreparingTree->startAnimation();
            beginSheetWindow({sheet, window_});
        }
        // The root's items must exist before reloadOutlineData, which hands the root's viewHelper
        // to the model, and before the root row is looked up to be expanded.
        generateViewHelperFor(dirRootTemp, nullptr);
        if (sheet) {
            sheet->progressIndicatorPreparingTree->stopAnimation();
            endSheetWindow({sheet, nullptr});
        }
        reloadOutlineData();
        if (tree) {
            tree->outlineViewData->expand(outlineModel_->indexOf(dirRootHelper()));
            selectTabViewItemWithIdentifier(Screens::Tree);
            tree->textFieldTotalData->setText(QString::fromStdString(
                format("%@ in %@ Files", SizeText::inTables(dirRootTemp->fileSize), dirRootTemp->fileCount)));
        }
        countMarkedDataAndFiles();
        if (window_)
            window_->windowSavingData()->textFieldSavedData->setText(QStringLiteral(" "));
        // The message depends on where the Volume came from. One chosen from the partition list
        // (0) or the found volumes (1) with treeScanMode 0 gets the standard message; the same
        // Volume scanned with treeScanMode 1 gets none. One chosen from the drive list (-1) gets
        // the deleted-files message unless rawSearchMode is 3 or scanMode is 5. A tree from a
        // session file gets no message.
        if (!fromFile) {
            if ((isPTListOrPTScanListChosen == 0 || isPTListOrPTScanListChosen == 1) && treeScanMode == 0)
                alerts().runModal("Standard scan completed",
                    "Check for lost data in the recovered tree. If you are unable to find the desired data, click "
                    "the back button and select advanced scan option.",
                    {"OK"});
            else if (isPTListOrPTScanListChosen == -1 && rawSearchMode != 3 && scanMode != 5)
                alerts().runModal("Deleted file scan completed",
                    "Recovered data tree may contain regular files(which may show in finder) and the deleted files. "
                    "Select \"Show deleted\" to view only deleted files, then select the files which you want to "
                    "recover and click \"Save\"",
                    {"OK"});
        }
    }
    if (tree) {
        // Comes after countMarkedDataAndFiles, which may have enabled Save, so that a new tree
        // starts with these buttons off. A selection, a finished find or a mark enables them
        // again.
        for (QPushButton* button : {tree->markAllButton, tree->unmarkAllButton, tree->prevButton, tree->nextButton,
                 tree->previewButton, tree->saveButton})
            button->setEnabled(false);
        window_->windowSavingData()->stopSaveButton->setEnabled(false);
        if (!fromFile)
            tree->saveScanButton->setEnabled(true);
    }
}

// Shows a tree whose items already exist, after a rearrangement or from a session file. Unlike
// showTree it builds no items, shows no completion message and leaves the arrangement titles
// alone.
void Controller::showTreeModified()
{
    NewDir* shown = shownRoot();
    if (!shown)
        return;
    reloadOutlineData();
    if (window_) {
        TreeScreen& tree = *window_->treeScreen();
        tree.outlineViewData->expand(outlineModel_->indexOf(shown->viewHelper));
        tree.findTextField->setText(QStringLiteral(" "));
        tree.findTextFieldSelectedIndex->setText(QStringLiteral(" "));
        tree.textFieldTotalData->setText(
            QString::fromStdString(format("%@ in %@ Files", SizeText::inTables(shown->fileSize), shown->fileCount)));
    }
    countMarkedDataAndFiles();
    if (window_)
        window_->windowSavingData()->textFieldSavedData->setText(QStringLiteral(" "));
}

void Controller::toggleTreeFileTypes()
{
    runSheetForPreparingTree(true);
}

void Controller::toggleTreeDeleted()
{
    runSheetForPreparingTree(false);
}

// The rearranging runs on a worker; before it starts, the outline, the find and the buttons
// let go of the tree, and the sheet keeps the user from the tree screen meanwhile.
void Controller::runSheetForPreparingTree(bool fileTypesToggle)
{
    // The work starts from the Volume's own data tree even when another arrangement is on screen.
    // wasShown below remembers what the user was looking at.
    NewDir* dataRoot = shownRoot() ? selectedVolume->dirRoot : nullptr;
    if (!window_ || !dataRoot)
        return;
    TreeScreen& tree = *window_->treeScreen();
    QAbstractButton* sender = fileTypesToggle ? tree.buttonTreeFileTypesToggle : tree.buttonTreeShowDeleted;
    QAbstractButton* other = fileTypesToggle ? tree.buttonTreeShowDeleted : tree.buttonTreeFileTypesToggle;
    // The titles are read here because widgets may be used on the main thread only. The worker
    // receives plain strings.
    const std::string senderTitle = titleOf(sender);
    const std::string otherTitle = titleOf(other);
    NewDir* wasShown = dirRootTemp;
    // Clearing dirRootTemp turns new readers away, and the reload takes the outline off the items.
    // Readers that entered earlier are dealt with by enterAlone on the worker.
    dirRootTemp = nullptr;
    reloadOutlineData();
    tree.buttonTreeFileTypesToggle->setEnabled(false);
    tree.buttonTreeShowDeleted->setEnabled(false);
    tree.findField->setText(QStringLiteral(" "));
    tree.findTextField->setText(QStringLiteral(" "));
    tree.findTextFieldSelectedIndex->setText(QStringLiteral(" "));
    treeFind_->dropFinds();
    tree.findProgress->stopAnimation();
    WindowPreparingTree* sheet = window_->windowPreparingTree();
    beginSheetWindow({sheet, window_});
    sheet->progressIndicatorPreparingTree->startAnimation();

    ++treeWorks_;
    auto views = arrangements_;
    auto volume = selectedVolume;
    // A shared slot for the result: the worker fills it before posting done, and the main thread
    // reads it afterwards. It stays null when the two titles name no arrangement; then wasShown is
    // displayed again and neither title is flipped.
    auto shown = std::make_shared<NewDir*>(nullptr);
    auto done = later([views, volume, shown, wasShown, fileTypesToggle](Controller& c) {
        // A combination of titles that means nothing leaves the tree as it was shown.
        c.preparedTree(views, volume, *shown ? *shown : wasShown, *shown != nullptr && fileTypesToggle,
            *shown != nullptr && !fileTypesToggle);
    });
    const auto senderKind = fileTypesToggle ? TreeArrangements::Sender::FileTypesToggle
                                            : TreeArrangements::Sender::ShowDeleted;
    // The inner block ends the exclusive hold before done is posted, so the main thread can enter
    // the tree as a reader as soon as it shows the result.
    StartThread([readers = treeReaders_, views, dataRoot, senderKind, senderTitle, otherTitle, shown, done]() mutable {
        {
            TreeReaders::Reader alone = readers.enterAlone();
            *shown = views->prepareTree(senderKind, senderTitle, otherTitle, dataRoot);
        }
        done();
    });
}

// The count goes down and the sheet closes whatever became of the tree, since both were begun for
// this one job. Only if the arrangements, the Volume and its tree are still the same is the result
// shown. Just the pressed button changes its title, and it then names what the next press will do.
void Controller::preparedTree(const std::shared_ptr<TreeArrangements>& views, const std::shared_ptr<Volume>& volume,
    NewDir* shown, bool flipFileTypes, bool flipDeleted)
{
    --treeWorks_;
    if (!window_)
        return;
    WindowPreparingTree* sheet = window_->windowPreparingTree();
    sheet->progressIndicatorPreparingTree->stopAnimation();
    endSheetWindow({sheet, nullptr});
    // The tree went while it was rearranged.
    if (views != arrangements_ || volume != selectedVolume || !volume->dirRoot)
        return;
    TreeScreen& tree = *window_->treeScreen();
    for (auto [button, flip] : {std::pair{tree.buttonTreeFileTypesToggle, flipFileTypes},
             std::pair{tree.buttonTreeShowDeleted, flipDeleted}}) {
        if (flip)
            showArrangementTitle(button, TreeArrangements::flippedTitle(titleOf(button)));
        button->setEnabled(true);
    }
    dirRootTemp = shown;
    showTreeModified();
}

void Controller::returnTree(QObject* sender)
{
    if (!window_ || sender != window_->treeScreen()->buttonTreeShowDeleted || !selectedVolume)
        return;
    // The data tree's own flag decides: it may show deleted files only while the file-types
    // view shows all of its own, and a session written then would lose the other files.
    TreeArrangements::returnTree(selectedVolume->dirRoot);
}

// The answer is the index of the button, and "OK" stands second in the list, at 1. Any other
// answer counts as staying on the tree.
bool Controller::askImportantTip()
{
    int answer = alerts().runModal("Important Tip",
        "You can save on scanning time when you want to use the software again by saving current recovery "
        "session file.\nClick \"Cancel\" to return and click on \"Save Recovery Session\" button to save the "
        "recovery session file, or click \"OK\" to leave this option and proceed.",
        {"Cancel", "OK"});
    return answer == 1;
}

// Goes back to the list the Volume was chosen from: -1 is the drive list, 0 the partition list, 1
// the found volumes. For the drive list freeTree(true) also reads the drives anew; the rows are
// hidden until its sheet has ended. For the two others the screen changes here while the tree is
// freed behind the sheet.
void Controller::treeBackButtonClicked()
{
    if (!window_ || !askImportantTip())
        return;
    autoStartAfterRawCrash = false;
    if (window_->previewWindow()->isVisible())
        previewClose();
    window_->setGeometry(initialWindowFrame);
    centreMainWindow();
    fillCellArray();
    fillCellArrayPTList();
    if (isPTListOrPTScanListChosen == -1) {
        setZeroTableViewDrivesList(true);
        freeTree(true);
    } else if (isPTListOrPTScanListChosen == 0) {
        freeTree(false);
        showPartitionList();
    } else if (isPTListOrPTScanListChosen == 1) {
        freeTree(false);
        showFoundVolumesList();
    }
}

// Gives up the tree and in the end the selected Volume too. The call also serves when no tree
// exists, as when the user leaves the signature screen. The freeing runs on a worker because it
// has to wait for readers, and freedTree finishes on the main thread.
void Controller::freeTree(bool goBackToDriveList)
{
    dirRootTemp = nullptr;
    reloadOutlineData();
    treeFind_->dropFinds();
    // The worker takes the tree with its views; the Volume no longer shows one meanwhile.
    auto views = std::exchange(arrangements_, std::make_shared<TreeArrangements>());
    std::shared_ptr<Volume> volume = selectedVolume;
    NewDir* dataRoot = volume ? std::exchange(volume->dirRoot, nullptr) : nullptr;
    WindowReturningTree* sheet = window_ ? window_->windowReturningTree() : nullptr;
    if (sheet) {
        window_->treeScreen()->findProgress->stopAnimation();
        closeIfVisible(sheet);
        // When going back to the drive list the sheet must report its end, because sheetDidEnd
        // then shows the drive rows. Otherwise the plain form will do.
        if (goBackToDriveList)
            beginSheetWindowWithContextInfoAndOthers({sheet, window_});
        else
            beginSheetWindow({sheet, window_});
        sheet->progressIndicatorReturningTree->startAnimation();
        sheet->textFieldReturningTreeWindow->setText(
            QStringLiteral("Returning Tree to Original State. Please wait ..."));
    }
    ++treeWorks_;
    // An empty function means that no drive list is wanted; the worker tests it to decide whether
    // to read the drives. When set, it changes the sheet's text once the tree has been freed.
    auto loading = goBackToDriveList ? later([](Controller& c) {
        if (c.window_)
            c.window_->windowReturningTree()->textFieldReturningTreeWindow->setText(
                QStringLiteral("Loading Drives. Please wait ..."));
        c.setZeroTableViewDrivesList(true);
    })
                                     : std::function<void()>();
    // Holds the new drive list when there is one. It stays null when the user does not go back to
    // the drive list or a search is being resumed, and freedTree then keeps the present lists.
    auto built = std::make_shared<std::shared_ptr<DriveList>>();
    auto done = later([volume, goBackToDriveList, built](Controller& c) { c.freedTree(volume, goBackToDriveList, *built); });
    StartThread([readers = treeReaders_, views = std::move(views), dataRoot, source = driveListSource(), loading, built,
                    done]() mutable {
        freeTreeThread(readers, std::move(views), dataRoot);
        if (loading) {
            loading();
            if (!autoStartAfterRawCrash)
                *built = std::make_shared<DriveList>(buildDriveList(source));
        }
        done();
    });
}

// Waits until it has the tree to itself, frees the trees and then the view items. The explicit
// reset matters: locals are destroyed before parameters, so without it the exclusive hold would
// end before views was released.
void Controller::freeTreeThread(TreeReaders readers, std::shared_ptr<TreeArrangements> views, NewDir* dataRoot)
{
    TreeReaders::Reader alone = readers.enterAlone();
    views->freeTrees(dataRoot);
    views.reset();
}

// The Volume is released only if it is still the selected one. If the user has picked another
// while the old tree was being freed, the new Volume stays. The lists are published and the table
// filled before the sheet ends, because sheetDidEnd reads them.
void Controller::freedTree(const std::shared_ptr<Volume>& volume, bool goBack, const std::shared_ptr<DriveList>& built)
{
    --treeWorks_;
    if (volume && volume == selectedVolume)
        releaseSelectedVolume();
    if (built) {
        publishDriveList(std::move(*built));
        fillCellArray();
    }
    if (!window_)
        return;
    WindowReturningTree* sheet = window_->windowReturningTree();
    sheet->progressIndicatorReturningTree->stopAnimation();
    // Going back, ending the sheet shows the drive list's rows (sheetDidEnd).
    endSheetWindow({sheet, nullptr});
    if (!goBack)
        return;
    if (scanMode >= 0 && scanMode <= 5)
        selectTabViewItemWithIdentifier(Screens::DrivesList);
    setDrivesListHeading();
    showAddRemoveFileTypeButtons(scanMode == 4 || scanMode == 5);
}

void Controller::releaseSelectedVolume()
{
    selectedVolume.reset();
}

// Without a tree to read, the caller gets an empty Reader. Otherwise it is entered together with
// its stop function, and work that needs the tree alone has to wait for it.
TreeReaders::Reader Controller::enterTreeReader(std::function<void()> stop)
{
    if (!shownRoot())
        return {};
    return treeReaders_.enter(std::move(stop));
}

void Controller::stopTreeThread()
{
    if (window_)
        beginSheetWindow({window_->alertWindowForAbort(), window_});
}

// Sets stop flags and returns without waiting for a thread. Both the Volume and the drive are
// told, because the same question serves the scan and the search for volumes. Whichever is running
// is expected to end by itself and report through its usual progress record.
void Controller::abortTreeThread()
{
    if (window_)
        endSheetWindow({window_->alertWindowForAbort(), nullptr});
    if (selectedVolume)
        selectedVolume->setStopTreeThread(true);
    if (selectedDrive)
        selectedDrive->setAbortVolumeScan(true);
}

void Controller::dontAbortTreeThread()
{
    if (window_)
        endSheetWindow({window_->alertWindowForAbort(), nullptr});
}

// Find

void Controller::find()
{
    if (!window_)
        return;
    TreeScreen& tree = *window_->treeScreen();
    TreeFind::Started started = treeFind_->find(tree.findField->text(), shownRoot(), arrangements_);
    if (started == TreeFind::Started::Ignored)
        return;
    tree.findTextField->setText(QStringLiteral(" "));
    tree.findTextFieldSelectedIndex->setText(QStringLiteral(" "));
    if (started == TreeFind::Started::Walking)
        tree.findProgress->startAnimation();
}

// Marking and stepping need at least one match. Unmark stays off until the matches have been
// marked, when markAllFound swaps the two buttons.
void Controller::findThreadComplete()
{
    if (!window_)
        return;
    TreeScreen& tree = *window_->treeScreen();
    const size_t matches = treeFind_->findArray().size();
    tree.findProgress->stopAnimation();
    tree.findTextField->setText(QString::fromStdString(TreeFind::matchesFoundText(matches)));
    for (QPushButton* button : {tree.markAllButton, tree.prevButton, tree.nextButton})
        button->setEnabled(matches != 0);
    tree.unmarkAllButton->setEnabled(false);
}

void Controller::findNext()
{
    if (std::optional<size_t> shown = treeFind_->findNext())
        showMatch(*shown);
}

void Controller::findPrev()
{
    if (std::optional<size_t> shown = treeFind_->findPrev())
        showMatch(*shown);
}

// Opens the folders above a match and selects its row. The walk goes up from the match to the root
// shown, so for a file in root/A/B the list is B, A, root, and the rows are expanded in the order
// root, A, B. A match that is the root itself has nothing above it, and a node without an item
// cannot be shown.
void Controller::showMatch(size_t index)
{
    NewDir* node = treeFind_->findArray()[index];
    if (!window_ || !node->viewHelper)
        return;
    QTreeView& outline = *window_->treeScreen()->outlineViewData;
    std::vector<NewDir*> above;
    for (NewDir* folder = node == dirRootTemp ? nullptr : node->pndirPointer; folder; folder = folder->pndirPointer) {
        above.push_back(folder);
        if (folder == dirRootTemp)
            break;
    }
    for (auto folder = above.rbegin(); folder != above.rend(); ++folder)
        outline.expand(outlineModel_->indexOf((*folder)->viewHelper));
    QModelIndex row = outlineModel_->indexOf(node->viewHelper);
    // Selecting the row runs outlineViewSelectionDidChange, so the preview button and an open
    // preview window follow the match.
    outline.selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    outline.scrollTo(row);
    window_->treeScreen()->findTextFieldSelectedIndex->setText(
        QString::fromStdString(treeFind_->highlightedText(index)));
}

void Controller::markAllFound()
{
    markAllFound(true);
}

void Controller::unmarkAllFound()
{
    markAllFound(false);
}

// Tests for matches first, so an empty find does not bring up the alert about a running process.
// Afterwards the two buttons are opposites: after marking, unmark is offered, and the other way
// round.
void Controller::markAllFound(bool value)
{
    const std::vector<NewDir*>& matches = treeFind_->findArray();
    if (matches.empty() || !marksMayChange())
        return;
    for (NewDir* node : matches)
        CheckController(node, value ? 1 : 0).run();
    // One report for all of them: each reported row costs the view a search of the rows it
    // lays out, and a find may have matched a million. The view reads the marks as it paints.
    if (NewDir* shown = shownRoot(); shown && shown->viewHelper)
        marksChanged(shown->viewHelper);
    if (window_) {
        window_->treeScreen()->markAllButton->setEnabled(!value);
        window_->treeScreen()->unmarkAllButton->setEnabled(value);
    }
    countMarkedDataAndFiles();
}

// Saving

void Controller::saveData()
{
    saving_->saveData({selectedVolume, dirRootTemp, markedData});
}

void Controller::abortDataSaving()
{
    saving_->abortDataSaving();
}

void Controller::updateTreeProgress(uint64_t savedData)
{
    saving_->updateTreeProgress(savedData);
}

// STAND-INS

// The snapshot is read and its tree rebuilt on a thread of its own behind the loading sheet;
// the resumed search starts on the main thread once the controller holds what was read.
void Controller::openScanInfoAutoRecoveryAndScanThread()
{
    showLoadingAutoRecoverySession(true);
    std::weak_ptr<Controller*> weak = self_;
    StartThread([weak, paths = env_.paths, rules = env_.requestRules] {
        // The result sits behind a shared pointer because the posted function has to be copyable,
        // while what was read owns the root of its tree and can only be moved.
        auto loaded = std::make_shared<std::optional<AutoRecoverySnapshot::Loaded>>(
            AutoRecoverySnapshot::openScanInfoAutoRecovery(paths, rules));
        performOnMainThread(
            [weak, loaded] {
                if (auto self = weak.lock())
                    (*self)->resumeAutoRecovery(std::move(*loaded));
            },
            false);
    });
}

// Takes the snapshot over into the controller and starts the search. If it could not be read, the
// resume flag is cleared before the alert, so that choosing a goal and loading the drives work as
// in a normal start.
void Controller::resumeAutoRecovery(std::optional<AutoRecoverySnapshot::Loaded> loaded)
{
    showLoadingAutoRecoverySession(false);
    if (!loaded) {
        autoStartAfterRawCrash = false;
        alerts().runModal("!Error", "The interrupted search cannot be resumed: its snapshot could not be read.", {"OK"});
        return;
    }
    SnapshotReader::Snapshot& snapshot = loaded->snapshot;
    const SnapshotData::ScanState& state = snapshot.state;
    selectedVolume = snapshot.volume;
    // release passes ownership of the tree to the Volume; the snapshot must not free it
    // afterwards.
    selectedVolume->setDirRoot(snapshot.root.release());
    mainScanStatus = state.mainScanStatus;
    treeScanMode = state.treeScanMode;
    scanMode = state.scanMode;
    rawSearchMode = state.rawSearchMode;
    isPTListOrPTScanListChosen = state.isPTListOrPTScanListChosen;
    // A list missing from the snapshot leaves the present one in place. The controller's lists
    // must not become null, because methods such as showFoundVolumesList use them without a test.
    if (state.partitionListDictArray)
        partitionListDictArray = std::make_shared<Array>(*state.partitionListDictArray);
    if (state.partitionScanListDictArray)
        partitionScanListDictArray = std::make_shared<Array>(*state.partitionScanListDictArray);
    autoRecSigExtArray = Array::make();
    for (const std::string& extension : snapshot.sigExtensions)
        autoRecSigExtArray->addObject(extension);
    autoRecBeginSize = loaded->autoRecBeginSize;
    // Comes last, as it reads scanMode, the extensions and the starting position set above.
    scanAutoRecovery();
}

void Controller::showLoadingAutoRecoverySession(bool shown)
{
    if (window_)
        showAutoRecoverySheet(window_->windowLoadingAutoRecoverySession(),
            window_->windowLoadingAutoRecoverySession()->progressLoadingAutoRecoverySession, shown);
}

// Recovery sessions

SessionFilePanel& Controller::sessionPanel()
{
    if (env_.sessionPanel)
        return *env_.sessionPanel;
    if (!ownSessionPanel_)
        ownSessionPanel_ = std::make_unique<FileDialogSessionPanel>();
    return *ownSessionPanel_;
}

// Turns the index of the pressed button into alertResultValue: the first button gives 1, the
// second 0, and anything else -1. The position counts and not the key: with a default and an
// "otherButton" but no "alternateButton", the other button stands second and gives 0.
void Controller::showAlertPanelWithData(const Dict& data)
{
    std::vector<std::string> buttons{data.stringForKey("defaultButton")};
    for (const char* key : {"alternateButton", "otherButton"})
        if (data.contains(key))
            buttons.push_back(data.stringForKey(key));
    const int pressed =
        alerts().runModal(data.stringForKey("title"), data.stringForKey("body"), buttons);
    alertResultValue = pressed == 0 ? 1 : pressed == 1 ? 0 : -1;
}

void Controller::showSessionAlert(const std::string& title, const std::string& body)
{
    showAlertPanelWithData(*Dict::make({{"title", title}, {"body", body}, {"defaultButton", "OK"}}));
}

// Keeps the result of mutableCopyWithZone rather than the Volume passed in, and marks it as coming
// from a session file. showTree reads that mark to leave out the completion messages and the
// save-session button.
void Controller::setSelectedVolume(const std::shared_ptr<Volume>& volume)
{
    selectedVolume = volume ? volume->mutableCopyWithZone() : nullptr;
    if (selectedVolume)
        selectedVolume->setOpenedScanInfo(true);
}

// Brings the data to exactly the length of the first sectors of the selected Volume, or keeps its
// own length when there is no Volume. Longer data is cut and shorter data padded with zeros: for a
// size of 2048 bytes and 1500 bytes of data, 548 zero bytes follow. The widening to size_t comes
// before the multiplication.
void Controller::setFirst5Sectors(const std::vector<uint8_t>& data)
{
    const size_t size = selectedVolume ? size_t(RecoverySessionFile::kFirstSectors) * selectedVolume->u32BytesInSector
                                       : data.size();
    first5Sectors.assign(size, 0);
    std::copy_n(data.begin(), std::min(size, data.size()), first5Sectors.begin());
}

void Controller::setSelectedVolumeScanInfoSaved(bool value)
{
    if (selectedVolume)
        selectedVolume->setScanInfoSaved(value);
}

// Asks for a place and hands over to saveScanInfo. whenDone is called whatever the outcome, also
// after a refusal or a cancelled panel, so it says that the attempt is over and not that it
// succeeded; the caller has to look at scanInfoSaved, as quitIfSessionSaved does.
void Controller::save(std::function<void()> whenDone)
{
    if (!window_ || !shownRoot() || !scanInfoOrSavingNotProcessing || sessionWorks_ > 0) {
        if (whenDone)
            whenDone();
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::weak_ptr<Controller*> weak = self_;
    sessionPanel().beginSavePanel(window_, SessionPanelDefaults::startFolder(),
        SessionPanelDefaults::defaultName(usingWhichPart, local), scanInfoFileExtension,
        [weak, whenDone](std::optional<std::string> path) {
            auto self = weak.lock();
            if (self && path)
                (*self)->saveScanInfo(*path, whenDone);
            else if (whenDone)
                whenDone();
        });
}

// Repeats the tests made in save, because the tree may have gone or other work may have begun
// while the panel was open. All that the worker needs is collected in a job on the main thread.
void Controller::saveScanInfo(const std::string& path, std::function<void()> whenDone)
{
    std::shared_ptr<Volume> volume = selectedVolume;
    if (!window_ || !shownRoot() || !scanInfoOrSavingNotProcessing || sessionWorks_ > 0) {
        if (whenDone)
            whenDone();
        return;
    }
    TreeScreen& tree = *window_->treeScreen();
    WindowSavingData& saving = *window_->windowSavingData();
    for (QPushButton* button : {tree.saveScanButton, tree.buttonTreeBackToPartitions, tree.previewButton,
             tree.saveButton, saving.stopSaveButton})
        button->setEnabled(false);
    // From here until savedScanInfo sets it back, marks cannot change and no other session can be
    // saved or opened.
    scanInfoOrSavingNotProcessing = false;
    saving.progressTree->setIndeterminate(false);
    WindowSavingRecoverySession* sheet = window_->windowSavingRecoverySession();
    closeIfVisible(sheet);
    beginSheetWindow({sheet, window_});
    sheet->progressSavingRecoverySession->setIndeterminate(true);
    sheet->progressSavingRecoverySession->startAnimation();

    auto job = std::make_shared<RecoverySessionWork::Save>();
    job->path = path;
    job->volume = volume;
    job->state.scanMode = scanMode;
    job->state.rawSearchMode = rawSearchMode;
    job->state.isPTListOrPTScanListChosen = isPTListOrPTScanListChosen;
    job->state.partitionListDictArray = partitionListDictArray;
    job->state.partitionScanListDictArray = partitionScanListDictArray;
    // The parent path in the record chosen by the user takes precedence; without one the Volume's
    // own is written.
    job->parentDrivePath = selectedDrvOrVolDict && selectedDrvOrVolDict->contains("Parent Drive Path")
        ? selectedDrvOrVolDict->stringForKey("Parent Drive Path")
        : volume->parentDrivePath;
    job->dataRoot = volume->dirRoot;
    job->shownRoot = dirRootTemp;
    // The file holds the data tree with all its children, parents, totals and marks as the
    // data view with all children shows them: any other arrangement is undone first.
    job->returnTree = job->dataRoot->showDeletedOnly || job->shownRoot != job->dataRoot;
    job->readers = treeReaders_;
    // Returning the tree changes its nodes, so the outline and the find must let go and
    // dirRootTemp is cleared. If nothing has to change, the job enters as an ordinary reader,
    // which keeps a worker from freeing or rearranging the tree during the writing.
    if (job->returnTree) {
        dirRootTemp = nullptr;
        reloadOutlineData();
        treeFind_->dropFinds();
    } else {
        job->reader = enterTreeReader();
    }
    job->owner = DataSaving::savingOwner();
    job->progress = progressIn(sheet->progressSavingRecoverySession, job->dataRoot->childrenCount);
    ++sessionWorks_;
    auto result = std::make_shared<RecoverySessionWriter::Result>();
    auto done = later([path, job, result, whenDone](Controller& c) {
        c.savedScanInfo(path, *result, *job);
        if (whenDone)
            whenDone();
    });
    // The reader ends before done is posted, so the saving no longer holds the tree when the main
    // thread goes on. The result is written before that and read by savedScanInfo afterwards.
    StartThread([job, result, done] {
        *result = RecoverySessionWork::saveScanInfo(*job);
        job->reader.end();
        done();
    });
}

void Controller::endSessionSheet(QDialog* sheet, ProgressIndicator* bar)
{
    bar->stopAnimation();
    bar->setDoubleValue(0);
    endSheetWindow({sheet, nullptr});
}

// Restores the screen first and reports afterwards: the alerts are modal, so the tree, the buttons
// and scanInfoOrSavingNotProcessing must be back in order before one opens.
void Controller::savedScanInfo(const std::string& path, const RecoverySessionWriter::Result& result,
    const RecoverySessionWork::Save& job)
{
    --sessionWorks_;
    if (!window_)
        return;
    WindowSavingRecoverySession* sheet = window_->windowSavingRecoverySession();
    endSessionSheet(sheet, sheet->progressSavingRecoverySession);
    TreeScreen& tree = *window_->treeScreen();
    // The tree went while it was written (it cannot, behind the sheet, but nothing is assumed).
    const bool treeShown = job.volume == selectedVolume && job.volume->dirRoot == job.dataRoot;
    if (treeShown && job.returnTree) {
        // The data view with all children, unless another arrangement was shown, which is
        // shown again as it was.
        const bool dataShown = !job.shownRoot || job.shownRoot == job.dataRoot;
        // If the data view was shown, it now contains all children, and the title of the deleted
        // button is set back to match. If another arrangement was shown, it returns with its
        // titles unchanged.
        dirRootTemp = dataShown ? job.dataRoot : job.shownRoot;
        if (dataShown)
            showArrangementTitle(tree.buttonTreeShowDeleted, TreeArrangements::kShowDeleted);
        showTreeModified();
    }
    WindowSavingData& saving = *window_->windowSavingData();
    if (result.saved) {
        tree.textFieldTreeStatus->setText(QStringLiteral("Recovery Session Saved"));
        saving.textFieldSavedData->setText(QStringLiteral(" "));
    }
    saving.progressTree->setDoubleValue(0);
    tree.saveScanButton->setEnabled(true);
    tree.buttonTreeBackToPartitions->setEnabled(true);
    outlineViewSelectionDidChange();
    tree.saveButton->setEnabled(dirRootTemp && dirRootTemp->selected == 1);
    scanInfoOrSavingNotProcessing = true;
    if (!result.saved) {
        showSessionAlert("! Error",
            format("The recovery session could not be saved at %@ (%@). A file that was there before is "
                   "unchanged.",
                path, result.error));
        return;
    }
    std::string body = format("Saving location: %@\n\nTo reload the saved recovery session file, Launch Vyn Vivariri "
                              "Divariro, then File Menu->Open Recovery Session or Press (command + O) OR \"double "
                              "click\" the file from the stored path.",
        path);
    if (result.leftOut)
        body += format("\n\n%@ found entries could not be stored in the session file: their data lies past the "
                       "first 4,294,967,295 blocks of the disk, or they lie more than %@ folders deep. Save them from "
                       "this tree before you quit.",
            result.leftOut, RecoverySessionFile::kMaxTreeDepth);
    showSessionAlert("Recovery Session File Saved", body);
    // The mark goes on the Volume that was written, and only after success. It is set before
    // whenDone runs, because done calls this method first; a quit that waits for the save depends
    // on it.
    job.volume->setScanInfoSaved(true);
}

// Opening is allowed only on the variant's start screen, with no session work, no tree being freed
// or rearranged, no data saving and no tree on the Volume. A refusal shows the alert itself, so
// callers just return.
bool Controller::sessionMayOpenNow()
{
    if (window_ && window_->currentScreen() == ProductVariant::startScreen(usingWhichPart) && sessionWorks_ == 0
        && treeWorks_ == 0 && scanInfoOrSavingNotProcessing && !(selectedVolume && selectedVolume->dirRoot))
        return true;
    alerts().runModal("! Can not open recovery session file now",
        "Vyn Vivariri Divariro is at a stage where it can not open this recovery session file. For opening this "
        "file either return to the main screen and then launch the file or quit Vyn Vivariri Divariro and launch "
        "the file again.",
        {"OK"});
    return false;
}

void Controller::open(QObject* sender)
{
    if (!window_)
        return;
    // The menu item checks the state before the panel opens. Another sender goes straight to the
    // panel, and openScanInfo makes its own test once a path has been chosen.
    if (sender == window_->menuItemOpenRecoverySession && !sessionMayOpenNow())
        return;
    std::weak_ptr<Controller*> weak = self_;
    sessionPanel().beginOpenPanel(window_, SessionPanelDefaults::startFolder(), scanInfoFileExtension,
        [weak](std::optional<std::string> path) {
            if (auto self = weak.lock(); self && path)
                (*self)->openScanInfo(*path);
        });
}

// Used for requests from outside the window. A file with a different extension is passed over
// without a message, because the extension is tested first; the alert of sessionMayOpenNow appears
// only for a session file that comes at the wrong moment.
void Controller::openScanInfoFile(const std::string& path)
{
    makeMainWindowFront();
    if (Strings::pathExtension(path) != scanInfoFileExtension || !sessionMayOpenNow())
        return;
    openScanInfo(path);
}

void Controller::openScanInfo(const std::string& path)
{
    // Another session or a panel's second answer may have come first.
    if (!window_ || sessionWorks_ > 0 || !scanInfoOrSavingNotProcessing || (selectedVolume && selectedVolume->dirRoot))
        return;
    // The file is opened once: what the worker reads is what the header check saw.
    std::string error;
    // The descriptor belongs to this method until the header has been accepted. A header that is
    // not complete closes it here; after that it goes into the job, which does the reading.
    int fd = RecoverySessionFile::openForReading(path, error);
    if (fd < 0) {
        showSessionAlert("! Error", format("This recovery session file can not be opened: %@.", error));
        return;
    }
    RecoverySessionFile::HeaderCheck header = RecoverySessionFile::checkHeader(fd);
    if (header.state != RecoverySessionFile::HeaderState::Complete) {
        close(fd);
        showSessionAlert("! Error",
            header.state == RecoverySessionFile::HeaderState::Incomplete ? std::string("This recovery session file is incomplete.")
                : header.state == RecoverySessionFile::HeaderState::OtherVersion
                ? format("This recovery session file belongs to %@. Can not process.", header.version)
                : std::string("This recovery session file is damaged and can not be opened."));
        return;
    }
    selectTabViewItemWithIdentifier(Screens::Tree);
    TreeScreen& tree = *window_->treeScreen();
    WindowSavingData& saving = *window_->windowSavingData();
    for (QPushButton* button : {tree.saveScanButton, tree.previewButton, tree.saveButton, saving.stopSaveButton,
             tree.buttonTreeBackToPartitions})
        button->setEnabled(false);
    scanInfoOrSavingNotProcessing = false;
    for (QLabel* field : {tree.textFieldTotalData, tree.textFieldMarkedData, saving.textFieldSavedData})
        field->setText(QStringLiteral(" "));
    WindowLoadingRecoverySession* sheet = window_->windowLoadingRecoverySession();
    closeIfVisible(sheet);
    beginSheetWindow({sheet, window_});
    ProgressIndicator* bar = sheet->progressLoadingRecoverySession;
    bar->setIndeterminate(true);
    bar->startAnimation();

    auto job = std::make_shared<RecoverySessionWork::Open>();
    job->fd = fd;
    // The job takes the drive lists as they are at this moment, so the worker can look for the
    // session's disk without asking the controller.
    job->driveDictArray = driveDictArray();
    job->volumeDictArray = volumeDictArray();
    QPointer<ProgressIndicator> target = bar;
    std::weak_ptr<Controller*> weak = self_;
    auto onBar = [weak, target](std::function<void(ProgressIndicator&)> change) {
        performOnMainThread(
            [weak, target, change = std::move(change)] {
                if (weak.lock() && target)
                    change(*target);
            },
            false);
    };
    // Once the number of entries is known the busy bar becomes a measured one from 0 to that
    // number. When the tree is being installed, the installing hook below makes it busy again.
    job->started = [onBar](double entries) {
        onBar([entries](ProgressIndicator& b) {
            b.stopAnimation();
            b.setIndeterminate(false);
            b.setMinValue(0);
            b.setMaxValue(entries);
            b.setDoubleValue(0);
        });
    };
    // The maximum of 0 is not used as long as the started hook has run first: it has already made
    // the bar a measured one, and progressIn sets a range only on a busy bar.
    job->progress = progressIn(bar, 0);
    job->installing = [onBar] {
        onBar([](ProgressIndicator& b) {
            b.setIndeterminate(true);
            b.startAnimation();
        });
    };
    ++sessionWorks_;
    auto opened = std::make_shared<RecoverySessionWork::Opened>();
    auto done = later([path, opened](Controller& c) { c.openedScanInfo(path, std::move(*opened)); });
    StartThread([job, opened, done] {
        *opened = RecoverySessionWork::openScanInfo(*job);
        done();
    });
}

// Takes over what the worker read. On an error the variant's start screen returns and nothing of
// the controller's selection has changed. On success the Volume and the scan state come first,
// then the tree, and the messages last.
void Controller::openedScanInfo(const std::string& path, RecoverySessionWork::Opened opened)
{
    --sessionWorks_;
    if (!window_)
        return;
    WindowLoadingRecoverySession* sheet = window_->windowLoadingRecoverySession();
    endSessionSheet(sheet, sheet->progressLoadingRecoverySession);
    scanInfoOrSavingNotProcessing = true;
    if (!opened.error.empty()) {
        showSessionAlert("! Error", format("This recovery session file can not be opened: %@.", opened.error));
        selectTabViewItemWithIdentifier(ProductVariant::startScreen(usingWhichPart));
        return;
    }
    // setSelectedVolume stores a copy, and the disk check must work on that copy, so the order of
    // these two lines matters. The check is given the state as well, and the values are therefore
    // taken from it only afterwards.
    setSelectedVolume(opened.volume);
    SessionDiskCheck::apply(opened.presence, *selectedVolume, opened.state);
    setScanMode(opened.state.scanMode);
    setRawSearchMode(opened.state.rawSearchMode);
    setIsPTListOrPTScanListChosen(opened.state.isPTListOrPTScanListChosen);
    // The partition lists are taken from the session only for these two raw search modes, and a
    // list missing from the file leaves the present one.
    if (opened.state.rawSearchMode == 4 || opened.state.rawSearchMode == 5) {
        if (opened.state.partitionListDictArray)
            setPartitionListDictArray(opened.state.partitionListDictArray);
        if (opened.state.partitionScanListDictArray)
            setPartitionScanListDictArray(opened.state.partitionScanListDictArray);
    }
    // Must follow setSelectedVolume, since the length of the data is worked out from that Volume's
    // sector size.
    if (opened.state.first5Sectors)
        setFirst5Sectors(*opened.state.first5Sectors);
    const SessionDiskCheck::Result& presence = opened.presence;
    driveNotConnected = presence.driveNotConnected;
    volumeNotConnected = presence.volumeNotConnected;
    foundDrivePathIsDifferent = presence.foundDrivePathIsDifferent;
    foundDriveDictArrayIndex = presence.foundDriveDictArrayIndex;
    foundVolumeDictArrayIndex = presence.foundVolumeDictArrayIndex;

    // The old views go before the new items come in. The worker has already built the items, so
    // showTreeModified can show them at once. release makes the Volume the owner of the tree;
    // opened no longer frees it.
    startTreeViewsAfresh();
    arrangements_->setDirRootHelper(std::move(opened.items));
    selectedVolume->dirRoot = opened.root.release();
    dirRootTemp = selectedVolume->dirRoot;
    showTreeModified();
    TreeScreen& tree = *window_->treeScreen();
    tree.buttonTreeBackToPartitions->setEnabled(true);
    tree.saveButton->setEnabled(opened.rootSelected == 1);
    // The tree came from a session file, so it counts as saved until something changes that.
    setSelectedVolumeScanInfoSaved(true);
    // A missing volume is reported in preference to a missing drive, so the user sees at most one
    // of the two warnings.
    if (volumeNotConnected)
        showSessionAlert("Volume Not Mounted",
            format("The volume \"%@\" to which this recovery session belongs is not mounted. So saving and preview "
                   "will not work. Please mount the volume and restart Corvane.",
                selectedVolume->volumeName));
    else if (driveNotConnected)
        showSessionAlert("Drive Not Connected",
            "The drive to which this recovery session belongs is either not connected or has been modified in any "
            "way. So saving and preview will not work. Please connect the drive and restart Corvane.");
    tree.textFieldTreeStatus->setText(QStringLiteral("Recovery Session Opened"));
    showSessionAlert("Recovery Session Opened", format("From File: %@", path));
    showArrangementTitle(tree.buttonTreeFileTypesToggle, TreeArrangements::kFileTypesView);
    showArrangementTitle(tree.buttonTreeShowDeleted, TreeArrangements::kShowDeleted);
}

void Controller::dropLoadedCatalogue()
{
    sigCatalogue_->dropLoadedCatalogue();
}

void Controller::findFileTypes()
{
    if (catalogueFind_)
        catalogueFind_->findFileTypes(sigCatalogue_->editor().sigRootArray());
}

void Controller::stepperFTClicked()
{
    if (catalogueFind_)
        catalogueFind_->stepperFTClicked();
}

void Controller::preview()
{
    if (preview_)
        preview_->preview();
}


// Goal screens and navigation

namespace {

// The goal screen's group of a mode: 0 and 1 files, 2 and 3 photos, 4 and 5 partitions.
int goalOfMode(int mode)
{
    return mode / 2 + 1;
}

bool isMode(int mode)
{
    return mode >= 0 && mode <= 5;
}

void showNormalPicture(const GoalScreens::Button& pressed)
{
    pressed.button->setIcon(*pressed.normal);
    pressed.button->resetButton();
}

} // namespace

void Controller::recoverFiles()
{
    chooseGoal(1);
}

void Controller::recoverPhotos()
{
    chooseGoal(2);
}

void Controller::recoverPartitionAndDrives()
{
    chooseGoal(3);
}

// Opens the screen of goal 1, 2 or 3. Group 0 holds the main screen's buttons in the order of the
// goals, hence goal - 1. When a search is resumed, treeScanMode from the snapshot is kept, the
// screen is not changed, and the stored mode is chosen straight away if it belongs to this goal.
void Controller::chooseGoal(int goal)
{
    if (!window_)
        return;
    const bool resuming = autoStartAfterRawCrash;
    if (!resuming)
        treeScanMode = -1;
    GoalScreens::showGoalPictures(*window_, pictures, goal);
    if (!resuming)
        selectTabViewItemWithIdentifier(ProductVariant::startScreen(goal));
    showNormalPicture(GoalScreens::group(*window_, pictures, 0).buttons[goal - 1]);
    showAddRemoveFileTypeButtons(goal == 3);
    // A resumed search goes on with the mode it was started in.
    if (resuming && isMode(scanMode) && goalOfMode(scanMode) == goal)
        chooseMode(scanMode);
}

void Controller::recoverFilesFast()
{
    chooseMode(0);
}

void Controller::recoverFilesAdvanced()
{
    chooseMode(1);
}

void Controller::recoverPhotosFast()
{
    chooseMode(2);
}

void Controller::recoverPhotosAdvanced()
{
    chooseMode(3);
}

void Controller::recoverPartitionAndDrivesFast()
{
    chooseMode(4);
}

void Controller::recoverPartitionAndDrivesAdvanced()
{
    chooseMode(5);
}

// The goal's group holds the fast button at 0 and the advanced one at 1: mode 3 belongs to group 2
// and is its button 1. scanMode must be set before startDrivesLoading, because the table chooses
// its rows by it. A resumed search keeps the scanMode it came with.
void Controller::chooseMode(int mode)
{
    if (!window_)
        return;
    const bool resuming = autoStartAfterRawCrash;
    if (!resuming)
        treeScanMode = -1;
    showNormalPicture(GoalScreens::group(*window_, pictures, goalOfMode(mode)).buttons[mode % 2]);
    showAddRemoveFileTypeButtons(mode >= 4);
    if (!resuming)
        scanMode = mode;
    window_->drivesListScreen()->nextButtonInDrivesList->setEnabled(false);
    startDrivesLoading();
}

void Controller::showAddRemoveFileTypeButtons(bool shown)
{
    if (!window_)
        return;
    SignaturesScreen& signatures = *window_->signaturesScreen();
    for (QPushButton* button : {signatures.buttonSigAddFileType, signatures.buttonRemoveFileType}) {
        button->setEnabled(shown);
        button->setHidden(!shown);
    }
}

void Controller::backToMainScreenFromFileRecoveryTab()
{
    backToMainScreen(1);
}

void Controller::backToMainScreenFromPhotoRecoveryTab()
{
    backToMainScreen(2);
}

void Controller::backToMainScreenFromPartitionAndDrivesRecoveryTab()
{
    backToMainScreen(3);
}

// Each goal's group has its way back as the third button, at index 2.
void Controller::backToMainScreen(int goal)
{
    if (!window_)
        return;
    isPTListOrPTScanListChosen = -1;
    showNormalPicture(GoalScreens::group(*window_, pictures, goal).buttons[2]);
    GoalScreens::showMainScreenAtRest(*window_, pictures);
    selectTabViewItemWithIdentifier(Screens::MainScreen);
}

// The mode is needed to find the goal screen to return to, so it is cleared last. With -1
// afterwards, a loading that is still running does not bring the drive list screen back.
void Controller::backButtonInDrivesListTabClicked()
{
    if (!window_)
        return;
    isPTListOrPTScanListChosen = -1;
    if (isMode(scanMode)) {
        GoalScreens::showGoalPictures(*window_, pictures, goalOfMode(scanMode));
        selectTabViewItemWithIdentifier(ProductVariant::startScreen(goalOfMode(scanMode)));
    }
    scanMode = -1;
}

void Controller::ptListBackClicked()
{
    selectedDrive.reset();
    setZeroTableViewDrivesList(true);
    setDrivesListHeading();
    startDrivesLoading();
    isPTListOrPTScanListChosen = -1;
    // Clearing the flag after the loading has started is early enough: the worker reads it through
    // a function run on the main thread, which cannot run before this handler has returned. The
    // drives are therefore really read again.
    autoStartAfterRawCrash = false;
}

void Controller::ptScanListBackClicked()
{
    selectedDrive.reset();
    if (tables_)
        tables_->partitions().reload(partitionListDictArray);
    showPartitionList();
    isPTListOrPTScanListChosen = -1;
}

void Controller::treeScanModeBackClicked()
{
    if (isPTListOrPTScanListChosen == 1)
        showFoundVolumesList();
    else if (isPTListOrPTScanListChosen == 0)
        showPartitionList();
    if (selectedVolume)
        freeTree(false);
}

// Returns to where the signature screen was entered from: the drive list for -1, the choice of
// scan kind for a partition or a found volume. freeTree then gives up the selected Volume,
// although at this point there is usually no tree to free.
void Controller::sigSelBackToVolumesClicked()
{
    if (!window_)
        return;
    if (isPTListOrPTScanListChosen == -1) {
        if (selectedVolume)
            dropLoadedCatalogue();
        selectTabViewItemWithIdentifier(Screens::DrivesList);
        setDrivesListHeading();
        window_->drivesListScreen()->tableViewDrives->clearSelection();
    } else if (isPTListOrPTScanListChosen == 0 || isPTListOrPTScanListChosen == 1) {
        selectTabViewItemWithIdentifier(Screens::TreeScanMode);
    }
    if (selectedVolume)
        freeTree(false);
}

// "PT list" with the search box unticked and no row selected.
void Controller::showPartitionList()
{
    if (!window_)
        return;
    PTListScreen& list = *window_->ptListScreen();
    list.buttonPTListCheckBoxScanForVolumes->setChecked(false);
    selectTabViewItemWithIdentifier(Screens::PTList);
    list.tableViewPTList->clearSelection();
}

// "PT scan list" with the number of found volumes and no row selected.
void Controller::showFoundVolumesList()
{
    if (!window_)
        return;
    PTScanListScreen& list = *window_->ptScanListScreen();
    list.textFieldNumFoundVolumes->setText(QString::number(partitionScanListDictArray->count()));
    selectTabViewItemWithIdentifier(Screens::PTScanList);
    list.tableViewScanPTList->clearSelection();
}

// From the tree screen the user is asked first, and Cancel leaves everything as it is. Other home
// buttons go without a question. The start screen is that of the product variant, and the Volume
// is given up without reading the drives again.
void Controller::gotoHome(QObject* sender)
{
    if (!window_)
        return;
    if (sender && sender == window_->treeScreen()->buttonGoToHomeFromTreeTab) {
        if (!askImportantTip())
            return;
        if (window_->previewWindow()->isVisible())
            previewClose();
        window_->setGeometry(initialWindowFrame);
        centreMainWindow();
    }
    window_->ptListScreen()->tableViewPTList->clearSelection();
    window_->ptScanListScreen()->tableViewScanPTList->clearSelection();
    setZeroTableViewDrivesList(true);
    isPTListOrPTScanListChosen = -1;
    GoalScreens::showMainScreenAtRest(*window_, pictures);
    GoalScreens::resetGoHomeButtons(*window_, pictures);
    InterfaceSetUp::showStartScreen(*window_, pictures, usingWhichPart);
    if (selectedVolume)
        freeTree(false);
    autoStartAfterRawCrash = false;
}

void Controller::centreMainWindow()
{
    if (!window_)
        return;
    // Moves the window without changing its size, within the area the desktop leaves free. A
    // window that is not on a screen stays where it is. The QWidget:: prefix makes sure that the
    // toolkit's own screen() is called.
    if (QScreen* screen = window_->QWidget::screen()) {
        QRect place = window_->geometry();
        place.moveCenter(screen->availableGeometry().center());
        window_->setGeometry(place);
    }
}

// Closes the search for volumes. The found records are completed from the chosen disk's record
// before the tables are filled, so the rows show the added values. Next is disabled last, since no
// row is selected yet.
void Controller::showPTScanList()
{
    if (!window_)
        return;
    // The question whether to stop has no more meaning: the search is over.
    if (AlertWindowForAbort* abort = window_->alertWindowForAbort(); abort->isVisible())
        abort->done(0);
    elapsed_->stop();
    if (selectedDrvOrVolDict)
        for (const Value& found : partitionScanListDictArray->items())
            if (DictRef record = found.dict())
                PartitionRecordCompletion::complete(*record, *selectedDrvOrVolDict);
    fillCellArrayPTList();
    showFoundVolumesList();
    window_->ptScanListScreen()->buttonPTScanListNext->setEnabled(false);
}

// Leaves a scan without a tree and returns to the list the Volume came from. The Volume is given
// up through freeTree, which copes with a missing tree.
void Controller::destroyVolumeAndBackToPartList()
{
    if (window_) {
        if (isPTListOrPTScanListChosen == -1) {
            selectTabViewItemWithIdentifier(Screens::DrivesList);
            setDrivesListHeading();
            window_->drivesListScreen()->tableViewDrives->clearSelection();
        } else if (isPTListOrPTScanListChosen == 1) {
            showFoundVolumesList();
        } else if (isPTListOrPTScanListChosen == 0) {
            showPartitionList();
        }
    }
    if (selectedVolume)
        freeTree(false);
    scanIsRunning = false;
    autoStartAfterRawCrash = false;
}

// The display mode is set before the rows appear, since the cells draw by it, and the heading
// comes last because it reads displayDrvOrVolOrBoth. A context text other than that of the loading
// sheets is ignored.
void Controller::sheetDidEnd(QDialog* sheet, int, const std::string& contextInfo)
{
    if (contextInfo != "window loading drives ended")
        return;
    assignDisplayAttribsToCellArrayCells();
    setZeroTableViewDrivesList(false);
    if (sheet)
        sheet->hide();
    setDrivesListHeading();
}

// Sets what the drive cells and the heading stand for: scanMode 3 gives 2 (disks and volumes), 4
// gives 1 (disks), and the other modes give 0 (volumes). An empty list leaves -1, for which
// setDrivesListHeading does not change the text.
void Controller::assignDisplayAttribsToCellArrayCells()
{
    displayDrvOrVolOrBoth = -1;
    DrivesTableModel::Lists lists{driveDictArray(), volumeDictArray(), volumeDictArrayHFSOnly()};
    if (DrivesTableModel::numberOfCells(lists, scanMode) == 0)
        return;
    int mode = scanMode == 3 ? 2 : scanMode == 4 ? 1 : 0;
    if (tables_)
        tables_->driveCell().setDisplayDrvOrVolOrBoth(mode);
    if (window_)
        window_->drivesListScreen()->tableViewDrives->viewport()->update();
    displayDrvOrVolOrBoth = mode;
}

void Controller::setDrivesListHeading()
{
    const char* heading = displayDrvOrVolOrBoth == 1 ? "Please select disk to continue..."
        : displayDrvOrVolOrBoth == 0                 ? "Please select volume to continue..."
        : displayDrvOrVolOrBoth == 2                 ? "Please select disk / volume to continue..."
                                                     : nullptr;
    if (heading && window_)
        updateTextField({window_->drivesListScreen()->textFieldHeadingDriveListTab, heading});
}

// Changes the switch and refills the table at once, so rows appear or vanish with this call.
void Controller::setZeroTableViewDrivesList(bool zero)
{
    zeroTableViewDrivesList = zero;
    fillCellArray();
}

void Controller::selectTabViewItemWithIdentifier(const std::string& identifier)
{
    if (window_)
        window_->showScreen(identifier);
}

// Runs when another screen comes to the front and turns its Next button off until something is
// selected. The page's object name must be the screen identifier. Qt sends no signal when the same
// page is set again, so methods that stay on a screen have to disable Next themselves.
void Controller::tabView(QStackedWidget* tabView, QWidget* tabViewItem)
{
    if (!window_ || tabView != window_->tabView || !tabViewItem)
        return;
    const std::string identifier = tabViewItem->objectName().toStdString();
    window_->setMouseTracking(identifier == Screens::Tree);
    if (identifier == Screens::DrivesList)
        window_->drivesListScreen()->nextButtonInDrivesList->setEnabled(false);
    else if (identifier == Screens::PTList)
        window_->ptListScreen()->buttonPTListNext->setEnabled(false);
    else if (identifier == Screens::PTScanList)
        window_->ptScanListScreen()->buttonPTScanListNext->setEnabled(false);
    else if (identifier == Screens::Signatures)
        window_->signaturesScreen()->nextButtonSigTab->setEnabled(false);
}

// A model reset in Qt empties the selection without a selectionChanged signal, so the handler is
// called by hand to bring the Next button in line with the new rows. fillCellArrayPTList does the
// same for its two tables.
void Controller::fillCellArray()
{
    if (!tables_ || !window_)
        return;
    tables_->drives().reload({driveDictArray(), volumeDictArray(), volumeDictArrayHFSOnly()}, scanMode,
        zeroTableViewDrivesList);
    tableViewSelectionDidChange(window_->drivesListScreen()->tableViewDrives);
}

void Controller::fillCellArrayPTList()
{
    if (!tables_ || !window_)
        return;
    tables_->partitions().reload(partitionListDictArray);
    tables_->foundVolumes().reload(partitionScanListDictArray);
    tables_->searchRows().reload(volumeScanFoundArray);
    tableViewSelectionDidChange(window_->ptListScreen()->tableViewPTList);
    tableViewSelectionDidChange(window_->ptScanListScreen()->tableViewScanPTList);
}

void Controller::tableViewSelectionDidChange(QTableView* tableView)
{
    if (!window_ || !tableView)
        return;
    bool selected = DriveTables::hasSelection(tableView);
    if (tableView == window_->drivesListScreen()->tableViewDrives) {
        window_->drivesListScreen()->nextButtonInDrivesList->setEnabled(selected);
    } else if (tableView == window_->ptListScreen()->tableViewPTList) {
        PTListScreen& list = *window_->ptListScreen();
        // Next has two uses on this screen: with the box ticked it starts the search for volumes
        // and needs no row; otherwise a partition must be selected. Ticking the box runs this
        // method again.
        list.buttonPTListNext->setEnabled(selected || list.buttonPTListCheckBoxScanForVolumes->isChecked());
    } else if (tableView == window_->ptScanListScreen()->tableViewScanPTList) {
        window_->ptScanListScreen()->buttonPTScanListNext->setEnabled(selected);
    }
}

void Controller::changeMainScreenImages()
{
    if (window_)
        GoalScreens::changeImages(*window_, pictures, 0);
}

void Controller::resetMainScreenImages()
{
    if (window_)
        GoalScreens::resetImages(*window_, pictures, 0);
}

void Controller::changeRecoverFilesTabImages()
{
    if (window_)
        GoalScreens::changeImages(*window_, pictures, 1);
}

void Controller::resetRecoverFilesTabImages()
{
    if (window_)
        GoalScreens::resetImages(*window_, pictures, 1);
}

void Controller::changeRecoverPhotosTabImages()
{
    if (window_)
        GoalScreens::changeImages(*window_, pictures, 2);
}

void Controller::resetRecoverPhotosTabImages()
{
    if (window_)
        GoalScreens::resetImages(*window_, pictures, 2);
}

void Controller::changeRecoverPartitionsTabImages()
{
    if (window_)
        GoalScreens::changeImages(*window_, pictures, 3);
}

void Controller::resetRecoverPartitionsTabImages()
{
    if (window_)
        GoalScreens::resetImages(*window_, pictures, 3);
}

void Controller::resetAllImages()
{
    if (!window_)
        return;
    for (int group = 0; group <= 3; ++group)
        GoalScreens::resetImages(*window_, pictures, group);
    for (HoverButton* home : GoalScreens::goHomeButtons(*window_))
        home->setIcon(pictures.home2_Normal);
}

// The signature catalogue

SigCatalogueEditor& Controller::sigCatalogueEditor() const
{
    return sigCatalogue_->editor();
}

void Controller::loadSigData()
{
    sigCatalogue_->loadSigData(scanMode);
}

void Controller::reloadSigData()
{
    sigCatalogue_->reloadSigData(scanMode);
}

void Controller::countSig()
{
    sigCatalogue_->countSig();
}

void Controller::selectAllSig()
{
    sigCatalogue_->selectAllSig();
}

void Controller::deselectAllSig()
{
    sigCatalogue_->deselectAllSig();
}

void Controller::addNewSig()
{
    sigCatalogue_->addNewSig();
}

void Controller::addNewSigOKClicked()
{
    std::string message = sigCatalogue_->addNewSigOKClicked();
    if (!message.empty())
        alerts().runModal(NewSigForm::kAlertTitle, message, {NewSigForm::kAlertButton});
}

void Controller::addNewSigCancelled()
{
    sigCatalogue_->addNewSigCancelled();
}

void Controller::removeFileType()
{
    sigCatalogue_->removeFileType();
}

// Scan set-up and start

void Controller::refuseCorruptVolume()
{
    alerts().runModal("Information", "Can not process this volume as it has some corruption", {"OK"});
}

// A record no Volume can be made from (none, or a partition without "Content") is refused,
// and what was selected before stays.
bool Controller::buildSelectedVolume(const DictRef& record)
{
    // The Volume is made in a local first and moved into selectedVolume once its dictionary has
    // been accepted; a refusal therefore leaves the earlier selection intact.
    auto volume = std::make_shared<Volume>();
    if (!volume->initWithDictionary(record)) {
        refuseCorruptVolume();
        return false;
    }
    selectedVolume = std::move(volume);
    return true;
}

void Controller::nextButtonInDrivesListTabClicked()
{
    if (!window_)
        return;
    DictRef chosen = DriveTables::selectedRecord(window_->drivesListScreen()->tableViewDrives);
    if (!chosen)
        return;
    isPTListOrPTScanListChosen = -1;
    selectedDrvOrVolDict = chosen;
    // The volume's content decides between the HFS+ and the FAT scan: unread, there is none.
    if (chosen->contains("WhetherVolume") && (!chosen->contains("Content") || chosen->stringForKey("Content") == "-")) {
        refuseCorruptVolume();
        return;
    }
    SignaturesScreen& signatures = *window_->signaturesScreen();
    signatures.nextButtonSigTab->setEnabled(true);
    signatures.skipButtonSigTab->setEnabled(true);
    prepareForScan();
}

// Chooses the way on from a drive record by scanMode. For 0 to 3 and 5 a Volume is made first, and
// a refused record ends the matter there. Skip, which goes on without file types, is left enabled
// where the record supports file system recovery and the mode allows a scan without signatures.
void Controller::prepareForScan()
{
    if (!window_ || !selectedDrvOrVolDict)
        return;
    QPushButton* skip = window_->signaturesScreen()->skipButtonSigTab;
    skip->setEnabled(true);
    const DictRef record = selectedDrvOrVolDict;
    const bool support = record->boolForKey("supportFileSystemRecovery");
    switch (scanMode) {
    case 0:
        if (!buildSelectedVolume(record))
            return;
        // Fast file recovery with file system support goes straight to the scan. Without that
        // support only a signature search is possible, so the signature screen is shown with Skip
        // disabled.
        skip->setEnabled(false);
        if (!support)
            return prepareForSignatureSearch();
        // Fast file recovery needs no file types: on at once, without signatures.
        deselectAllSig();
        return sigSelNextClicked();
    case 1:
        if (!buildSelectedVolume(record))
            return;
        if (!support)
            skip->setEnabled(false);
        return prepareForSignatureSearch();
    case 2:
    case 3:
        if (!buildSelectedVolume(record))
            return;
        // The filter belongs to the Volume and has to be set before the scan starts. Skip is
        // turned off for mode 3 even when the file system is supported.
        selectedVolume->setFilterTreeForMedia(true);
        if (!support || scanMode == 3)
            skip->setEnabled(false);
        return prepareForSignatureSearch();
    case 4:
        return listPartitions(record);
    case 5:
        if (!buildSelectedVolume(record))
            return;
        return treeScanModeAdvScanClicked();
    default:
        return;
    }
}

// Reads the partitions of a disk into partitionListDictArray, which is emptied and refilled in
// place. The disk record is copied for the new DMedia. Each partition record is then completed
// from the disk's before the table is filled. The caller must have checked that there is a window.
void Controller::listPartitions(const DictRef& disk)
{
    selectedDrive.reset();
    auto drive = std::make_shared<DMedia>();
    drive->initWithDictionary(std::make_shared<Dict>(*disk));
    selectedDrive = drive;
    partitionListDictArray->removeAllObjects();
    drive->initialize(partitionListDictArray);
    for (const Value& partition : partitionListDictArray->items())
        if (DictRef record = partition.dict())
            PartitionRecordCompletion::complete(*record, *disk);
    // Reset also when the list came out empty: the table must not keep the last disk's rows.
    fillCellArrayPTList();
    PTListScreen& list = *window_->ptListScreen();
    list.tableViewPTList->clearSelection();
    list.buttonPTListCheckBoxScanForVolumes->setChecked(false);
    list.buttonPTListNext->setEnabled(false);
    selectTabViewItemWithIdentifier(Screens::PTList);
}

void Controller::chechBoxForScanForVolumesClicked()
{
    if (window_)
        tableViewSelectionDidChange(window_->ptListScreen()->tableViewPTList);
}

void Controller::ptListNextClicked()
{
    if (!window_)
        return;
    PTListScreen& list = *window_->ptListScreen();
    if (list.buttonPTListCheckBoxScanForVolumes->isChecked())
        startVolumeSearch();
    else if (DriveTables::hasSelection(list.tableViewPTList))
        volumeFromPTIsSelected();
}

// Starts the search for lost volumes on the chosen disk; the window and the tables must exist. The
// start time is stored before the clock starts, and both result lists are emptied and shown empty
// so that rows of an earlier search do not remain.
void Controller::startVolumeSearch()
{
    if (!selectedDrvOrVolDict)
        return;
    scanStartDate = env_.clock->now();
    PTScanProgressScreen& progress = *window_->ptScanProgressScreen();
    progress.textFieldScanForVolumesStartTime->setText(QString::fromStdString(ScanStartTexts::startTime(scanStartDate)));
    startElapsedTimeThreadScanForVolumes();
    selectedDrive.reset();
    auto drive = std::make_shared<DMedia>();
    drive->initWithDictionary(std::make_shared<Dict>(*selectedDrvOrVolDict));
    selectedDrive = drive;
    volumeScanFoundArray->removeAllObjects();
    partitionScanListDictArray->removeAllObjects();
    tables_->foundVolumes().reload(partitionScanListDictArray);
    tables_->searchRows().reload(volumeScanFoundArray);
    scanIsRunning = true;
    selectTabViewItemWithIdentifier(Screens::PTScanProg);
    // The search's records give the bar its range and place, never a kind: a busy bar would
    // show none of them.
    progress.progressIndicatorScanForVolumes->setIndeterminate(false);
    progress.progressIndicatorScanForVolumes->setMinValue(0);
    // The lists are changed on the main thread only, as each record of the search is shown.
    ArrayRef arguments = ScanStartOptions::volumeSearchArguments(partitionScanListDictArray, volumeScanFoundArray);
    // The thread holds the drive by its own shared pointer, so resetting selectedDrive does not
    // destroy it during the search. A stop reaches the drive through selectedDrive, in
    // abortTreeThread.
    StartThread([drive, arguments] { drive->initializeForVolumeThoroughScan(arguments); });
}

// Makes the Volume from the selected row and remembers the list it came from: 0 for the
// partitions, 1 for the found volumes. The way back and the completion message depend on that
// number. False means that no row was selected or the record was refused.
bool Controller::volumeFromList(QTableView* list, int chosenFrom)
{
    DictRef record = DriveTables::selectedRecord(list);
    if (!record)
        return false;
    isPTListOrPTScanListChosen = chosenFrom;
    if (!buildSelectedVolume(record))
        return false;
    selectedDrive.reset();
    return true;
}

void Controller::volumeFromPTIsSelected()
{
    if (!window_ || !volumeFromList(window_->ptListScreen()->tableViewPTList, 0))
        return;
    // Content beginning with "Apple" offers the choice between the standard and the advanced scan.
    // Content beginning with "FAT" has no such choice and goes on with the standard one,
    // treeScanMode 0. With other content the list stays on screen.
    const std::string& content = selectedVolume->volumeContent;
    if (content.starts_with("Apple")) {
        selectTabViewItemWithIdentifier(Screens::TreeScanMode);
    } else if (content.starts_with("FAT")) {
        treeScanMode = 0;
        prepareForSignatureSearch();
    }
}

void Controller::ptScanListNextClicked()
{
    if (window_ && DriveTables::hasSelection(window_->ptScanListScreen()->tableViewScanPTList))
        volumeFromScanListIsSelected();
}

void Controller::volumeFromScanListIsSelected()
{
    if (window_ && volumeFromList(window_->ptScanListScreen()->tableViewScanPTList, 1))
        selectTabViewItemWithIdentifier(Screens::TreeScanMode);
}

void Controller::treeScanModeStdScanClicked()
{
    treeScanMode = 0;
    prepareForSignatureSearch();
}

void Controller::treeScanModeAdvScanClicked()
{
    treeScanMode = 1;
    prepareForSignatureSearch();
}

void Controller::prepareForSignatureSearch()
{
    if (window_) {
        window_->treeScreen()->findField->setText(QStringLiteral("Find"));
        window_->signaturesScreen()->findFTSearchField->setText(QStringLiteral("Find (type e.g. mp3 and press return)"));
    }
    sigCatalogue_->setUpForScreen(scanMode);
    if (isMode(scanMode))
        selectTabViewItemWithIdentifier(Screens::Signatures);
    if (!window_)
        return;
    // The fast form of recovering photos never offers the range screen.
    QCheckBox* rawSearch = window_->signaturesScreen()->rawSearchCheckBox;
    rawSearch->setChecked(false);
    rawSearch->setEnabled(scanMode != 2);
    rawSearch->setHidden(scanMode == 2);
}

// Dropping the catalogue leaves its root list empty, and that is how sigSelNextClicked learns that
// no signatures are to be searched for.
void Controller::skipButtonSigTabClicked()
{
    sigCatalogue_->dropLoadedCatalogue();
    sigSelNextClicked();
}

// Decides on the raw search mode from the Volume, scanMode and whether a catalogue is loaded, then
// goes to the range screen or directly to the scan. The range is reset to 0 and 100 first, so
// without the range screen the whole area is searched.
void Controller::sigSelNextClicked()
{
    if (!window_)
        return;
    RawSliderScreen& range = *window_->rawSliderScreen();
    range.startSlider->setValue(0);
    range.endSlider->setValue(100);
    if (!selectedVolume)
        return;
    SigCatalogueEditor& catalogue = sigCatalogueEditor();
    catalogue.rebuildSigSelArray();
    const RawSearchModeChoice choice = RawSearchModeChoice::choose(selectedVolume->volumeScanType,
        selectedVolume->supportsFileSystemRecovery, scanMode, !catalogue.sigRootArray().empty(), rawSearchMode);
    if (choice.then == RawSearchModeChoice::Then::Nothing)
        return;
    rawSearchMode = choice.rawSearchMode;
    if (rawSearchMode != RawSearchModeChoice::volumeFileSystemScan) {
        setTextFieldRawSizeDrvVol();
        // The labels are refreshed by hand because a slider sends valueChanged only when its value
        // really changes: if it already stood at 0 or 100, the label would keep the size of the
        // Volume chosen before.
        rawSliderChanged(range.startSlider);
        rawSliderChanged(range.endSlider);
    }
    if (choice.then == RawSearchModeChoice::Then::RangeScreenWhenAsked
        && window_->signaturesScreen()->rawSearchCheckBox->isChecked())
        selectTabViewItemWithIdentifier(Screens::RawSlider);
    else
        rawSliderNextClicked();
}

uint64_t Controller::rawSearchAreaBytes() const
{
    return selectedVolume ? ScanStartTexts::areaBytes(selectedVolume->sizeInSect, selectedVolume->u32BytesInSector) : 0;
}

void Controller::setTextFieldRawSizeDrvVol()
{
    if (window_)
        window_->rawSliderScreen()->textFieldSizeOfRawScanDrvVol->setText(
            QString::fromStdString(ScanStartTexts::areaSize(rawSearchAreaBytes())));
}

// The sender is compared with the two sliders before it is cast, so another object ends the method
// and the cast below always meets a slider.
void Controller::rawSliderChanged(QObject* sender)
{
    if (!window_)
        return;
    RawSliderScreen& range = *window_->rawSliderScreen();
    QLabel* label = sender == range.startSlider ? range.textFieldStartSliderStatus
        : sender == range.endSlider             ? range.textFieldEndSliderStatus
                                                : nullptr;
    if (!label)
        return;
    const float percent = static_cast<float>(static_cast<QSlider*>(sender)->value());
    label->setText(QString::fromStdString(ScanStartTexts::sliderStatus(rawSearchAreaBytes(), percent)));
}

void Controller::rawSliderBackToSigSelClicked()
{
    if (!window_)
        return;
    deselectAllSig();
    sigCatalogueEditor().rebuildSigSelArray();
    window_->signaturesScreen()->rawSearchCheckBox->setChecked(false);
    selectTabViewItemWithIdentifier(Screens::Signatures);
}

void Controller::rawSliderNextClicked()
{
    if (!window_ || !selectedVolume)
        return;
    RawSliderScreen& range = *window_->rawSliderScreen();
    const float start = static_cast<float>(range.startSlider->value());
    const float end = static_cast<float>(range.endSlider->value());
    // Equal positions are refused as well: 40 and 40 would leave nothing to search, while 0 and
    // 100 pass.
    if (!(start < end)) {
        alerts().runModal("! Can not continue",
            "The start position should be less than end position. Please set them accordingly.", {"OK"});
        return;
    }
    // The kind of scan is settled before anything is marked as running. If none fits, the method
    // ends with the screen and scanIsRunning unchanged.
    std::optional<ScanStartOptions::ScanStart> scan = scanToStart(std::nullopt);
    if (!scan)
        return;
    scanIsRunning = true;
    mainScanStatus = ScanStartTexts::mainScanStatus(scanMode,
        ScanStartTexts::nameOfScanned(selectedVolume->volumeName, selectedDrvOrVolDict), mainScanStatus);
    showScanStart();
    // The range must be on the Volume before startScan, as the scan thread may begin at once.
    selectedVolume->setRawSearchStart(start, end);
    startScan(std::move(*scan));
}

// The form for a resumed search. It passes the position from the snapshot instead of reading the
// sliders, and it leaves mainScanStatus as the snapshot gave it.
void Controller::rawSliderNextClicked(const std::string&)
{
    if (!window_ || !selectedVolume)
        return;
    std::optional<ScanStartOptions::ScanStart> scan = scanToStart(autoRecBeginSize);
    if (!scan)
        return;
    scanIsRunning = true;
    showScanStart();
    startScan(std::move(*scan));
}

std::optional<ScanStartOptions::ScanStart> Controller::scanToStart(std::optional<uint64_t> resumePosition) const
{
    std::optional<ScanStartOptions::ScanStart> scan = ScanStartOptions::forRawSearchMode(rawSearchMode, scanMode,
        treeScanMode, sigCatalogueEditor().sigSelArray(), resumePosition);
    // Only a damaged snapshot names no scan; nothing then starts, nor says it does.
    if (!scan)
        SystemLog::log(format("rawSearchMode %@ names no scan; none is started", Value::integer(rawSearchMode)));
    return scan;
}

void Controller::showScanStart()
{
    ProgressScreen& progress = *window_->progressScreen();
    progress.textFieldMainScanStatus->setText(QString::fromStdString(mainScanStatus));
    window_->treeScreen()->findTextFieldSelectedIndex->setText(QStringLiteral(" "));
    // The start time is stored before startElapsedTimeThread, which counts from it. The window
    // must exist; both callers have checked that.
    scanStartDate = env_.clock->now();
    progress.textFieldScanStartTime->setText(QString::fromStdString(ScanStartTexts::startTime(scanStartDate)));
    startElapsedTimeThread();
}

// The environment may supply its own way of starting the scan; otherwise the scan runs on a
// detached thread. The Volume is passed as a shared pointer, so it lives as long as the scan needs
// it.
void Controller::startScan(ScanStartOptions::ScanStart scan)
{
    selectTabViewItemWithIdentifier(Screens::Progress);
    window_->progressScreen()->progress->setMinValue(0);
    if (env_.startScanThread)
        env_.startScanThread(selectedVolume, scan.body, std::move(scan.options));
    else
        ScanThreads::detach(selectedVolume, scan.body, std::move(scan.options));
}

// Follows the same steps a user would take. Choosing the goal also chooses the stored mode; the
// drive loading that this starts builds no list, because the resume flag is set.
void Controller::scanAutoRecovery()
{
    if (scanMode == 0 || scanMode == 1)
        recoverFiles();
    else if (scanMode == 2 || scanMode == 3)
        recoverPhotos();
    else if (scanMode == 4 || scanMode == 5)
        recoverPartitionAndDrives();
    loadSigData();
    // Old marks are cleared before the types with the stored extensions are marked, and the
    // selection is rebuilt before the scan starts, because scanToStart reads that selection. The
    // extensions are of no further use and are dropped.
    deselectAllSig();
    SigCatalogueEditor& catalogue = sigCatalogueEditor();
    for (const auto& type : ScanStartOptions::fileTypesWithExtensions(catalogue.sigRootArray(), autoRecSigExtArray))
        CheckControllerSig(type.get(), true).run();
    catalogue.rebuildSigSelArray();
    autoRecSigExtArray.reset();
    rawSliderNextClicked(std::string("auto"));
}

// Wires the navigation buttons, sliders, tables and the screen change. Using connections_ as the
// context ends these connections with the controller, so the functions may capture it directly.
// The models of the tables and of the signature outline must already be set, since their selection
// models are taken here.
void Controller::connectNavigation()
{
    MainWindow& w = *window_;
    QObject* context = connections_.get();
    // The signal's checked value is dropped, so plain functions without arguments can be
    // connected.
    auto onClick = [context](QAbstractButton* button, std::function<void()> action) {
        QObject::connect(button, &QAbstractButton::clicked, context, [action = std::move(action)] { action(); });
    };
    const std::pair<QAbstractButton*, void (Controller::*)()> actions[] = {
        {w.mainScreen()->buttonRecoverFiles, &Controller::recoverFiles},
        {w.mainScreen()->buttonRecoverPhotos, &Controller::recoverPhotos},
        {w.mainScreen()->buttonRecoverPartitionAndDrives, &Controller::recoverPartitionAndDrives},
        {w.recoverFilesScreen()->buttonRecoverFilesFast, &Controller::recoverFilesFast},
        {w.recoverFilesScreen()->buttonRecoverFilesAdvanced, &Controller::recoverFilesAdvanced},
        {w.recoverFilesScreen()->buttonBackToMainScreenFromFileRecoveryTab,
            &Controller::backToMainScreenFromFileRecoveryTab},
        {w.recoverPhotosScreen()->buttonRecoverPhotosFast, &Controller::recoverPhotosFast},
        {w.recoverPhotosScreen()->buttonRecoverPhotosAdvanced, &Controller::recoverPhotosAdvanced},
        {w.recoverPhotosScreen()->buttonBackToMainScreenFromPhotoRecoveryTab,
            &Controller::backToMainScreenFromPhotoRecoveryTab},
        {w.recoverPartitionsScreen()->buttonRecoverPartitionAndDrivesFast, &Controller::recoverPartitionAndDrivesFast},
        {w.recoverPartitionsScreen()->buttonRecoverPartitionAndDrivesAdvanced,
            &Controller::recoverPartitionAndDrivesAdvanced},
        {w.recoverPartitionsScreen()->buttonBackToMainScreenFromPartitionAndDrivesRecoveryTab,
            &Controller::backToMainScreenFromPartitionAndDrivesRecoveryTab},
        {w.drivesListScreen()->backButtonInDrivesList, &Controller::backButtonInDrivesListTabClicked},
        {w.drivesListScreen()->refreshButtonInDrivesList, &Controller::refreshDrivesList},
        {w.drivesListScreen()->nextButtonInDrivesList, &Controller::nextButtonInDrivesListTabClicked},
        {w.ptListScreen()->buttonPTListBack, &Controller::ptListBackClicked},
        {w.ptListScreen()->buttonPTListNext, &Controller::ptListNextClicked},
        {w.ptScanListScreen()->buttonPTScanListBack, &Controller::ptScanListBackClicked},
        {w.ptScanListScreen()->buttonPTScanListNext, &Controller::ptScanListNextClicked},
        {w.treeScanModeScreen()->buttonTreeScanModeBack, &Controller::treeScanModeBackClicked},
        {w.signaturesScreen()->backButtonSigTab, &Controller::sigSelBackToVolumesClicked},
        {w.treeScanModeScreen()->buttonTreeScanModeStdScan, &Controller::treeScanModeStdScanClicked},
        {w.treeScanModeScreen()->buttonTreeScanModeAdvScan, &Controller::treeScanModeAdvScanClicked},
        {w.rawSliderScreen()->buttonRawSliderBack, &Controller::rawSliderBackToSigSelClicked},
        {w.signaturesScreen()->skipButtonSigTab, &Controller::skipButtonSigTabClicked},
        {w.signaturesScreen()->nextButtonSigTab, &Controller::sigSelNextClicked},
        {w.signaturesScreen()->buttonSigSelectAll, &Controller::selectAllSig},
        {w.signaturesScreen()->buttonSigDeselectAll, &Controller::deselectAllSig},
        {w.signaturesScreen()->buttonSigAddFileType, &Controller::addNewSig},
        {w.signaturesScreen()->buttonRemoveFileType, &Controller::removeFileType},
        {w.signaturesScreen()->buttonSigLoadFileTypes, &Controller::reloadSigData},
        {w.newSigWindow()->buttonNewSigOK, &Controller::addNewSigOKClicked},
        {w.newSigWindow()->buttonNewSigCancel, &Controller::addNewSigCancelled},
    };
    for (const auto& [button, action] : actions)
        onClick(button, [this, action] { (this->*action)(); });
    // This method also has a form for resumed searches; the button calls the one without an
    // argument, which reads the sliders.
    onClick(w.rawSliderScreen()->buttonRawSliderNext, [this] { rawSliderNextClicked(); });
    for (QSlider* slider : {w.rawSliderScreen()->startSlider, w.rawSliderScreen()->endSlider})
        QObject::connect(slider, &QSlider::valueChanged, context, [this, slider] { rawSliderChanged(slider); });
    QObject::connect(w.ptListScreen()->buttonPTListCheckBoxScanForVolumes, &QAbstractButton::toggled, context,
        [this] { chechBoxForScanForVolumesClicked(); });
    for (HoverButton* home : GoalScreens::goHomeButtons(w))
        onClick(home, [this, home] { gotoHome(home); });

    QObject::connect(w.tabView, &QStackedWidget::currentChanged, context,
        [this] { tabView(window_->tabView, window_->tabView->currentWidget()); });
    for (QTableView* table : {w.drivesListScreen()->tableViewDrives, w.ptListScreen()->tableViewPTList,
             w.ptScanListScreen()->tableViewScanPTList})
        QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, context,
            [this, table] { tableViewSelectionDidChange(table); });
    QTreeView* signatures = w.signaturesScreen()->outlineViewSig;
    QObject::connect(signatures->selectionModel(), &QItemSelectionModel::selectionChanged, context,
        [this, signatures] { outlineViewSelectionDidChange(signatures); });
}

// Wires the tree screen and the questions about stopping. Both stop buttons lead to the same
// question, since abortTreeThread tells the Volume and the drive alike. Find, preview and data
// saving are connected in awakeFromNib.
void Controller::connectTreeScreen()
{
    MainWindow& w = *window_;
    TreeScreen& tree = *w.treeScreen();
    const std::pair<QAbstractButton*, void (Controller::*)()> actions[] = {
        {tree.buttonTreeFileTypesToggle, &Controller::toggleTreeFileTypes},
        {tree.buttonTreeShowDeleted, &Controller::toggleTreeDeleted},
        {tree.buttonTreeBackToPartitions, &Controller::treeBackButtonClicked},
        {tree.markAllButton, &Controller::markAllFound},
        {tree.unmarkAllButton, &Controller::unmarkAllFound},
        {tree.nextButton, &Controller::findNext},
        {tree.prevButton, &Controller::findPrev},
        {w.progressScreen()->buttonStopProgressTab, &Controller::stopTreeThread},
        {w.ptScanProgressScreen()->buttonStopPTScanProgTab, &Controller::stopTreeThread},
        {w.alertWindowForAbort()->buttonAbortTreeThread, &Controller::abortTreeThread},
        {w.alertWindowForAbort()->buttonDontAbortTreeThread, &Controller::dontAbortTreeThread},
    };
    for (const auto& [button, action] : actions)
        QObject::connect(button, &QAbstractButton::clicked, connections_.get(), [this, action] { (this->*action)(); });
    // The button needs nothing done after the save, so it passes an empty function, which save and
    // saveScanInfo test before calling.
    QObject::connect(tree.saveScanButton, &QAbstractButton::clicked, connections_.get(), [this] { save({}); });
}
