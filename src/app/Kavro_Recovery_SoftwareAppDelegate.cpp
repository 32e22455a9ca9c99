#include "Kavro_Recovery_SoftwareAppDelegate.h"

#include "AlertPanelContent.h"
#include "AppGlobals.h"
#include "ButtonCommand.h"
#include "CheckController.h"
#include "DataSaving.h"
#include "DesktopOpener.h"
#include "DeviceReads.h"
#include "DriveListBuilder.h"
#include "ElapsedTimeDisplay.h"
#include "Format.h"
#include "IgnoreMultipleClicks.h"
#include "InterfaceCommands.h"
#include "InterfaceSetUp.h"
#include "LaunchDecision.h"
#include "MainThreadDispatcher.h"
#include "MainWindow.h"
#include "MarkedTotals.h"
#include "MessageBoxAlertPresenter.h"
#include "NewDirViewHelper.h"
#include "NewDirViewStore.h"
#include "OutlineCell.h"
#include "OutlineImageCell.h"
#include "PTScanProgressScreen.h"
#include "ProductVariant.h"
#include "ProgressIndicator.h"
#include "ProgressIndicatorCommand.h"
#include "ProgressScreen.h"
#include "ProgressTick.h"
#include "QuitRules.h"
#include "RequestFileWatcher.h"
#include "ScreenIdentifiers.h"
#include "SharedPictures.h"
#include "SheetCommand.h"
#include "SignaturesScreen.h"
#include "SizeText.h"
#include "StartThread.h"
#include "Strings.h"
#include "TextFieldCommand.h"
#include "TickClock.h"
#include "TreeOutlineModel.h"
#include "TreeViewItems.h"
#include "Volume.h"

#include <QAction>
#include <QCoreApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#ifndef VYN_SUPPORT_URL
#define VYN_SUPPORT_URL "https://vyn-software.example/support"
#endif

using Controller = Kavro_Recovery_SoftwareAppDelegate;

Controller::Environment Controller::Environment::forThisProcess(int usingWhichPart)
{
    Environment environment;
    environment.usingWhichPart = usingWhichPart;
    environment.paths = AppPaths::current();
    environment.clock = TickClock::system();
    environment.requestRules = RequestFiles::Rules::forThisProcess(ProductVariant::sessionExtension(usingWhichPart));
    return environment;
}

Controller::Kavro_Recovery_SoftwareAppDelegate(Environment environment)
    : usingWhichPart(environment.usingWhichPart), partitionListDictArray(Array::make()),
      partitionScanListDictArray(Array::make()), volumeScanFoundArray(Array::make()), findArray(Array::make()),
      env_(std::move(environment)), connections_(std::make_unique<QObject>()),
      self_(std::make_shared<Controller*>(this)), emptyDir_(new NewDir{}, &NewDirStore::freeNDir)
{
    emptyDir_->fileType = kNewDirFolder;
    NewDirStore::setFileName(std::string_view("Loading..."), emptyDir_.get());
    emptyDirHelper = std::make_unique<NewDirViewHelper>(emptyDir_.get());
    outlineModel_ = std::make_unique<TreeOutlineModel>(emptyDirHelper.get(), this);
    outlineCell_ = std::make_unique<OutlineCell>();
    outlineImageCell_ = std::make_unique<OutlineImageCell>();
    if (!env_.clock)
        env_.clock = TickClock::system();
    appController = this;
    tick_ = std::make_unique<ProgressTick>(env_.clock);
    elapsed_ = std::make_unique<ElapsedTimeDisplay>(env_.clock);
    saving_ = std::make_unique<DataSaving>(*this, DataSaving::Environment{env_.clock, elapsed_.get(), env_.folderPanel,
        env_.mountTable});
    initialDriveList();
    zeroTableViewDrivesList = true;
}

Controller::~Kavro_Recovery_SoftwareAppDelegate()
{
    if (appController == this)
        appController = nullptr;
}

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
    dirRootFileTypes = nullptr;
    dirRootFileTypesDeleted = nullptr;
    dirRootDeleted = nullptr;
    dirRootTemp = selectedVolume ? selectedVolume->dirRoot : nullptr;
    scanIsRunning = false;
    showTree();
}

void Controller::updateVolumeScanProgress(const DictRef& update)
{
    if (!update)
        return;
    if (window_)
        window_->ptScanProgressScreen()->showUpdate(*update);
    if (update->contains("Scan Complete")) {
        scanIsRunning = false;
        showPTScanList();
    }
}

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

// STAND-IN: the snapshot writer takes over here; until then a raw scan runs without one.
void Controller::rawScanStarted(const std::string&) {}
// STAND-IN: deletes the snapshot pair once the snapshot writer exists.
void Controller::rawScanCompleted() {}
// STAND-IN: goes back to the partition or found-volume list once those screens exist.
void Controller::destroyVolumeAndBackToPartList() {}
// STAND-IN: closes the preview window once there is one.
void Controller::previewClose() {}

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

void Controller::initialDriveList()
{
    const MediaRegistry& registry = env_.mediaRegistry ? *env_.mediaRegistry : MediaRegistry::system();
    const MountTable& mounts = env_.mountTable ? *env_.mountTable : MountTable::system();
    DriveList built = DriveListBuilder(registry, mounts, storageIconFolder()).initialDriveList();
    std::lock_guard<std::mutex> lock(driveListMutex_);
    driveDictArray_ = built.driveDictArray;
    volumeDictArray_ = built.volumeDictArray;
    volumeDictArrayHFSOnly_ = built.volumeDictArrayHFSOnly;
}

std::string Controller::storageIconFolder() const
{
    if (env_.paths.resourcesFolder.empty())
        return {};
    return Strings::stringByAppendingPathComponent(env_.paths.resourcesFolder, "storage-icons");
}

void Controller::refreshDrivesList()
{
    zeroTableViewDrivesList = true;
    std::weak_ptr<Controller*> weak = self_;
    StartThread([weak] { runSheetForDrivesLoading(weak); });
}

// STAND-IN for the loading sheet, the drive-list cells and the "Drives List" tab, which the
// navigation adds; the rebuild and the empty table meanwhile are already the real ones.
void Controller::runSheetForDrivesLoading(const std::weak_ptr<Controller*>& controller)
{
    auto onMainThread = [&controller](std::function<void(Controller&)> fn) {
        performOnMainThread(
            [&controller, &fn] {
                if (auto self = controller.lock())
                    fn(**self);
            },
            true);
    };
    onMainThread([](Controller& c) { c.zeroTableViewDrivesList = true; });
    if (autoStartAfterRawCrash)
        return;
    onMainThread([](Controller& c) {
        c.initialDriveList();
        c.zeroTableViewDrivesList = false;
    });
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

void Controller::quitIfSessionSaved()
{
    if (selectedVolume && selectedVolume->scanInfoSaved)
        terminateApp();
}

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
    if (!aboutPanel_) {
        aboutPanel_ = new QMessageBox(QMessageBox::Information, QStringLiteral("About"),
            QStringLiteral("Vyn Software File Recovery"), QMessageBox::Ok, window_);
        aboutPanel_->setInformativeText(QStringLiteral("Recovers deleted and lost files, photos and volumes."));
        aboutPanel_->setWindowModality(Qt::NonModal);
        aboutPanel_->setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    aboutPanel_->show();
    aboutPanel_->raise();
    aboutPanel_->activateWindow();
}

void Controller::help()
{
    if (env_.paths.applicationFolder.empty())
        return;
    QString manual = QString::fromStdString(env_.paths.applicationFolder)
        + QStringLiteral("/Manual/Vyn Vivariri Divariro/HTML/index.html");
    DesktopOpener::open(QUrl::fromLocalFile(manual).toString(QUrl::FullyEncoded).toStdString());
}

void Controller::openSupportPage()
{
    DesktopOpener::open(VYN_SUPPORT_URL);
}

void Controller::setWindow(MainWindow* window)
{
    window_ = window;
    ownAlerts_.reset(); // message boxes stand over the new window
    saving_->setWindow(window);
    if (!window)
        return;
    std::weak_ptr<Controller*> weak = self_;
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
    awakeFromNib();
}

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
    if (QScreen* screen = w.QWidget::screen()) {
        QRect place = w.geometry();
        place.moveCenter(screen->availableGeometry().center());
        w.setGeometry(place);
    }
    initialWindowFrame = w.geometry();
    initialWindowSize = w.size();
    // 13, 14. Tool tips; the tree screen's and the preview's controls.
    InterfaceSetUp::setToolTips(w);
    InterfaceSetUp::setUpTreeAndPreview(w);
    // 15. The window to the front, and again once the desktop has settled.
    makeMainWindowFront();
    QTimer::singleShot(1000, context, [this] { makeMainWindowFront(); });
    // 16, 17. The drive list's heading is not for selecting; the variant's start screen.
    w.drivesListScreen()->textFieldHeadingDriveListTab->setTextInteractionFlags(Qt::NoTextInteraction);
    InterfaceSetUp::showStartScreen(w, pictures, usingWhichPart);
}

// Progress loops

void Controller::startElapsedTimeThread()
{
    elapsed_->start(scanStartDate, showElapsedIn(window_ ? window_->progressScreen()->textFieldScanTimeElapsed : nullptr));
}

void Controller::startElapsedTimeThreadScanForVolumes()
{
    elapsed_->start(scanStartDate,
        showElapsedIn(window_ ? window_->ptScanProgressScreen()->textFieldScanForVolumesTimeElapsed : nullptr));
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

void Controller::reloadOutlineData()
{
    NewDirViewHelper* shown = nullptr;
    if (selectedVolume && selectedVolume->dirRoot && dirRootTemp)
        shown = dirRootTemp->viewHelper;
    outlineModel_->reloadData(shown);
}

void Controller::generateViewHelperFor(NewDir* dir, NewDir* parent)
{
    if (parent) {
        TreeViewItems::generateViewHelperFor(dir, parent);
        return;
    }
    if (dirRootHelper && !outlineModel_->showsPlaceholder())
        outlineModel_->reloadData(nullptr);
    dirRootHelper = TreeViewItems::generateViewHelperFor(dir, nullptr);
}

void Controller::outlineMarkClicked(NewDirViewHelper* item, bool value)
{
    if (!scanInfoOrSavingNotProcessing) {
        alerts().runModal("Process Running",
            "Can not check/uncheck while current process (Data Saving/Recovery Session Saving/Recovery Session "
            "Opening) is running. Please wait for the process to finish first.",
            {"OK"});
        return;
    }
    CheckController(item->newDir(), value ? 1 : 0).run();
    outlineModel_->reloadMarks(item);
    if (window_) {
        // Rows further down the item's subtree changed too; they are redrawn with the rest.
        window_->treeScreen()->outlineViewData->viewport()->update();
        window_->treeScreen()->saveButton->setEnabled(dirRootTemp && dirRootTemp->selected == 1);
    }
    countMarkedDataAndFiles();
}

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

void Controller::openScanInfoFile(const std::string&) {}
void Controller::openScanInfoAutoRecoveryAndScanThread() {}

// Nothing is saved yet, so the save ends at once as a cancelled one would.
void Controller::save(std::function<void()> whenDone)
{
    if (whenDone)
        whenDone();
}

// Shows the tree's items, expanded at its root, with the marks counted; the sheets, texts
// and alerts around it are still to come.
void Controller::showTree()
{
    elapsed_->stop();
    if (selectedVolume && selectedVolume->dirRoot && dirRootTemp) {
        generateViewHelperFor(dirRootTemp, nullptr);
        reloadOutlineData();
        if (window_)
            window_->treeScreen()->outlineViewData->expand(outlineModel_->indexOf(dirRootHelper.get()));
        countMarkedDataAndFiles();
    }
    if (window_)
        window_->showScreen(Screens::Tree);
}

void Controller::showPTScanList()
{
    elapsed_->stop();
    if (window_)
        window_->showScreen(Screens::PTScanList);
}

void Controller::sheetDidEnd(QDialog*, int, const std::string&) {}
void Controller::find() {}
void Controller::findFileTypes() {}
void Controller::stepperFTClicked() {}
void Controller::preview() {}
void Controller::changeMainScreenImages() {}
void Controller::resetMainScreenImages() {}
void Controller::changeRecoverFilesTabImages() {}
void Controller::resetRecoverFilesTabImages() {}
void Controller::changeRecoverPhotosTabImages() {}
void Controller::resetRecoverPhotosTabImages() {}
void Controller::changeRecoverPartitionsTabImages() {}
void Controller::resetRecoverPartitionsTabImages() {}
