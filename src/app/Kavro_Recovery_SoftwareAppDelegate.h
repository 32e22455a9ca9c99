#pragma once

#include "AppPaths.h"
#include "AutoRecoverySnapshot.h"
#include "ControllerServices.h"
#include "DataSavingOwner.h"
#include "HoverButtonTarget.h"
#include "InterfacePictures.h"
#include "RecoverySessionWork.h"
#include "RequestFiles.h"
#include "ScanStartOptions.h"
#include "SigCatalogueStore.h"
#include "TreeOutlineOwner.h"
#include "TreeReaders.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <QPointer>
#include <QRect>
#include <QSize>

class AlertPresenter;
class DataSaving;
class QAbstractButton;
class DMedia;
class DriveTables;
class FolderPanel;
class MediaRegistry;
class MountTable;
class ElapsedTimeDisplay;
class FilePreview;
class MainWindow;
class NewDirViewHelper;
class OutlineCell;
class OutlineImageCell;
class ProgressIndicator;
class ProgressTick;
class QDialog;
class QMessageBox;
class QObject;
class QStackedWidget;
class QTableView;
class QTreeView;
class QWidget;
class RequestFileWatcher;
class SessionFilePanel;
class SigCatalogueEditor;
class SigCatalogueScreen;
class SigCatalogueFind;
class TickClock;
class TreeArrangements;
class TreeFind;
class TreeOutlineModel;
class Volume;
struct ButtonCommand;
struct DriveList;
struct NewDir;
struct ProgressIndicatorCommand;
struct SheetCommand;
struct TextFieldCommand;

// The application controller. It answers the core's ControllerServices, handles the worker
// messages on the main thread, and coordinates start-up, quitting and the progress loops;
// larger concerns live in collaborators (QuitRules, LaunchDecision, RequestFileWatcher,
// ProgressTick, ElapsedTimeDisplay, InterfaceCommands, InterfaceSetUp and the screens). Made,
// used and destroyed on the main thread; only the operations marked so are for any thread.
class Kavro_Recovery_SoftwareAppDelegate : public ControllerServices,
                                           public HoverButtonTarget,
                                           public TreeOutlineOwner,
                                           public DataSavingOwner {
public:
    struct Environment {
        // The product variant (0 to 3); each program of the build passes its own.
        int usingWhichPart = 0;
        AppPaths paths;
        std::shared_ptr<TickClock> clock;     // the system clock when null
        AlertPresenter* alerts = nullptr;     // message boxes over the main window when null; not owned
        RequestFiles::Rules requestRules;
        // Where the drive list comes from: the machine's own when null; not owned, and kept
        // while a drive-list loading runs (drivesLoading).
        const MediaRegistry* mediaRegistry = nullptr;
        const MountTable* mountTable = nullptr;
        // Where session files are chosen: file dialogs when null; not owned.
        SessionFilePanel* sessionPanel = nullptr;
        // Where the folder to save into is chosen: a folder dialog when null; not owned.
        FolderPanel* folderPanel = nullptr;
        // How the resources folder is opened to write a catalogue file: as a TrustedFolder
        // owned by the effective user when null.
        SigCatalogueStore::Opener catalogueOpener;
        // The system beep when null.
        std::function<void()> beep;
        // Starts a scan thread: body on the Volume with its options array, on a worker that
        // keeps the Volume alive (ScanThreads::detach when null).
        std::function<void(std::shared_ptr<Volume>, void (Volume::*)(const ArrayRef&), ArrayRef)> startScanThread;
        // Starts the launcher at a raw search's start: HelperLauncherMain when null.
        std::function<int()> helperLauncherMain;
        static Environment forThisProcess(int usingWhichPart);
    };

    // init: becomes appController, creates the lists and builds the drive list.
    explicit Kavro_Recovery_SoftwareAppDelegate(Environment environment);
    // Stops the tick, the elapsed-time displays and the watchers; appController is cleared.
    ~Kavro_Recovery_SoftwareAppDelegate() override;
    Kavro_Recovery_SoftwareAppDelegate(const Kavro_Recovery_SoftwareAppDelegate&) = delete;
    Kavro_Recovery_SoftwareAppDelegate& operator=(const Kavro_Recovery_SoftwareAppDelegate&) = delete;

    // ControllerServices
    void runAlertPanel(const ArrayRef& alertRequest) override;
    void terminateApp() override;
    void updateProgress(const DictRef& scanProgressUpdate) override;
    void updateVolumeScanProgress(const DictRef& volumeSearchProgressUpdate) override;
    void setUpTimer() override;
    void setUpTimerForDMedia() override;
    void invalidateTimer() override;
    void rawScanStarted(const std::string& autoArgument) override;
    void rawScanCompleted() override;
    void setSelectedVolumePauseThread(bool value);
    void destroyVolumeAndBackToPartList() override;
    void previewClose() override;
    ArrayRef driveDictArray() const override;        // any thread
    ArrayRef volumeDictArray() const override;       // any thread
    ArrayRef volumeDictArrayHFSOnly() const override; // any thread
    bool readSaveSector(uint64_t sector, uint32_t count, uint32_t bytesPerSector, std::span<uint8_t> buffer,
        const std::string& volumePath) override; // any thread

    // The interface commands of the workers (see InterfaceCommands).
    void updateButton(const ButtonCommand& command);
    void updateTextField(const TextFieldCommand& command);
    void beginSheetWindow(const SheetCommand& command);
    // As beginSheetWindow; when the sheet ends, sheetDidEnd runs with "window loading drives ended".
    void beginSheetWindowWithContextInfoAndOthers(const SheetCommand& command);
    void endSheetWindow(const SheetCommand& command);
    void updateProgressIndicator(const ProgressIndicatorCommand& command);

    // Start-up: acts on LaunchDecision, then starts the two request-file watchers.
    void applicationDidFinishLaunching();
    // The watchers' actions on the main thread.
    void openFilePathFileDetected();
    void bringMainWindowToFront();
    void makeMainWindowFront();

    // Quitting (see QuitRules).
    void terminateApplication();
    int promptForScanInfoSaving();
    // Quits when the selected volume's session has been saved.
    void quitIfSessionSaved();
    // Main window delegate: whether the window may close now, and its closing.
    bool windowShouldClose(QWidget* window);
    void windowWillClose(QWidget* window);

    void displayAboutPanel();
    void help();
    void openSupportPage();

    MainWindow* window() const { return window_; }
    // Wires the window's close rules and menu commands to the controller, then sets the
    // window up (awakeFromNib).
    void setWindow(MainWindow* window);
    // Prepares the interface once the window's layout is loaded: the variant's session
    // extension, the pictures, the picture buttons, texts, find fields, tool tips, the
    // places of the windows, and last the variant's start screen. Shows the window.
    void awakeFromNib();
    AlertPresenter& alerts() override;

    // The progress loops.
    void startElapsedTimeThread();
    void startElapsedTimeThreadScanForVolumes();
    bool timerValid() const;
    bool stopElapsedTimeThread() const;
    static std::string getTimeFormStringForInterval(double seconds);
    const Environment& environment() const { return env_; }
    // fn as a callable for later, from any thread: it runs on the main thread (posted without
    // waiting when called elsewhere) and only while this controller lives.
    std::function<void()> later(std::function<void(Kavro_Recovery_SoftwareAppDelegate&)> fn);

    // Rebuilds the drive list and publishes the three arrays whole: workers that hold the
    // arrays of the build before keep reading them unchanged.
    void initialDriveList();
    // The drive list's refresh button: the table shows no rows until runSheetForDrivesLoading,
    // on a detached thread, has rebuilt the list.
    void refreshDrivesList();
    // A drive-list loading has been started and has not ended yet.
    bool drivesLoading() const { return drivesLoadings_ > 0; }
    // The folder of the storage icons, "bundle path" of the drive and volume records.
    std::string storageIconFolder() const;

    // Goal screens and navigation. The goal buttons show their goal's screen; the mode buttons
    // set scanMode (0 to 5) and load the drive list behind the loading sheet. While
    // autoStartAfterRawCrash is set both pass through without changing scanMode or
    // treeScanMode, showing a screen or loading.
    void recoverFiles();
    void recoverPhotos();
    void recoverPartitionAndDrives();
    void recoverFilesFast();
    void recoverFilesAdvanced();
    void recoverPhotosFast();
    void recoverPhotosAdvanced();
    void recoverPartitionAndDrivesFast();
    void recoverPartitionAndDrivesAdvanced();
    // Back and Home.
    void backToMainScreenFromFileRecoveryTab();
    void backToMainScreenFromPhotoRecoveryTab();
    void backToMainScreenFromPartitionAndDrivesRecoveryTab();
    void backButtonInDrivesListTabClicked();
    void ptListBackClicked();
    void ptScanListBackClicked();
    void treeScanModeBackClicked();
    void sigSelBackToVolumesClicked();
    // sender: the go-home button pressed; the tree's asks before it leaves the tree.
    void gotoHome(QObject* sender);
    // Scan set-up and start: from the chosen drive-list row through the partition list, the
    // lost-volume search, the tree scan's kind, the file types and the range to the scan
    // thread, started on a worker that keeps the Volume alive (or on the disk's DMedia for
    // the lost-volume search); the GUI thread never waits for either. A Next with nothing
    // selected does nothing; a record the step cannot build a Volume from is refused with
    // "Information" / "Can not process this volume as it has some corruption" / "OK".
    void nextButtonInDrivesListTabClicked();
    // By scanMode: the Volume of the record (0 to 3, 5) or the disk's partition list (4).
    void prepareForScan();
    // The partition list's lost-volume search box: Next needs a row only while it is unticked.
    void chechBoxForScanForVolumesClicked();
    // Ticked, starts the lost-volume search over the chosen disk; else takes the selected row.
    void ptListNextClicked();
    void ptScanListNextClicked();
    void volumeFromPTIsSelected();
    void volumeFromScanListIsSelected();
    void treeScanModeStdScanClicked();
    void treeScanModeAdvScanClicked();
    // Entering "Signatures": the find fields' titles, the goal's catalogue with nothing marked
    // and the raw-search box unticked (hidden in the fast form of recovering photos).
    virtual void prepareForSignatureSearch();
    // The catalogue emptied, then as Next: a scan without signature search.
    virtual void skipButtonSigTabClicked();
    // Collects the marked types, chooses rawSearchMode (RawSearchModeChoice) and goes on to
    // the range screen or the start.
    virtual void sigSelNextClicked();
    // The range screen's texts: the area's size, and the label of the slider sent (no other
    // sender changes a label).
    void setTextFieldRawSizeDrvVol();
    void rawSliderChanged(QObject* sender);
    void rawSliderBackToSigSelClicked();
    // Starts the scan of rawSearchMode over the sliders' range; an empty range is refused
    // with "! Can not continue" and starts nothing.
    void rawSliderNextClicked();
    // Resumes the search the snapshot describes: the restored status text and the Volume's
    // own range, the resume tail (autoRecBeginSize, "auto") appended for rawSearchMode 1 to 4.
    void rawSliderNextClicked(const std::string& resume);
    // After the snapshot has been loaded, with autoStartAfterRawCrash set: the goal's
    // catalogue with the types of autoRecSigExtArray marked, then the resumed start.
    void scanAutoRecovery();

    // Sets the flag and reloads the drive table (no rows while it is set).
    void setZeroTableViewDrivesList(bool zero);
    void selectTabViewItemWithIdentifier(const std::string& identifier);
    // The main tab view's delegate: entering a screen disables its Next.
    void tabView(QStackedWidget* tabView, QWidget* tabViewItem);
    // displayDrvOrVolOrBoth and the drive-list cell's display mode from scanMode; -1 without
    // cells.
    void assignDisplayAttribsToCellArrayCells();
    // The drive table over the current lists and scanMode; the partition, found-volume and
    // live search tables over partitionListDictArray, partitionScanListDictArray and
    // volumeScanFoundArray. Each reload drops the table's selection.
    void fillCellArray();
    void fillCellArrayPTList();
    // The Next buttons follow their tables' selections.
    void tableViewSelectionDidChange(QTableView* tableView);
    // Every hover button of the goal screens and every go-home button at its normal picture.
    void resetAllImages();
    // The tree outline (outlineViewData), over the shown tree. Its top row is the item of the
    // shown root (dirRootTemp) when the selected volume has a tree and the root has its items,
    // else the "Loading..." placeholder: clearing dirRootTemp and reloading shows the
    // placeholder, which must happen before anyone rearranges or frees the shown tree.
    TreeOutlineModel& outlineModel() const { return *outlineModel_; }
    void reloadOutlineData();
    // Makes the items of a tree before it is shown: with no parent the node's items replace
    // dirRootHelper, and an outline that showed the old ones shows the placeholder meanwhile
    // (so that call is for the main thread).
    void generateViewHelperFor(NewDir* dir, NewDir* parent);
    // The item of the data tree's root, which owns the items of the whole data tree.
    NewDirViewHelper* dirRootHelper() const;
    // The views of the tree on screen: its items, the file-types tree and the arrangements.
    // A worker that reads the items keeps this for as long as it reads.
    std::shared_ptr<const TreeArrangements> treeViews() const { return arrangements_; }
    NewDir* dirRootFileTypes() const;
    NewDir* dirRootDeleted() const;
    NewDir* dirRootFileTypesDeleted() const;

    // The tree's life on screen. showTree: a scan's tree in the data view with all its
    // children, its totals and the scan-completed alert. showTreeModified: the shown root
    // again after a change of arrangement or a session load.
    void showTree();
    void showTreeModified();
    // The two arrangement buttons: the outline shows the placeholder while a worker, behind
    // the preparing-tree sheet, rearranges the tree (runSheetForPreparingTree); the clicked
    // button's title then names the way back.
    void toggleTreeFileTypes();
    void toggleTreeDeleted();
    // Before a session is written: the data tree back to all its children, with its parents,
    // totals and marks as they were; the outline must not show the tree meanwhile. Only for
    // the button that shows deleted files (sender).
    void returnTree(QObject* sender);
    // The tree screen's Back: asks "Important Tip", then frees the tree on the way back to the
    // list the volume came from.
    void treeBackButtonClicked();
    // Takes the tree off the screen and frees it on a worker behind the returning-tree sheet
    // (freeTreeThread), after every reader of it has ended; with goBackToDriveList the drive
    // list is loaded again and shown. The selected Volume is released when the tree is gone.
    virtual void freeTree(bool goBackToDriveList);
    void releaseSelectedVolume();
    // A worker of the tree's life (a change of arrangement, a freeing) has not ended yet.
    bool treeWorkRunning() const { return treeWorks_ > 0; }
    // A worker that reads the shown tree (saving, preview) registers here, on the main thread
    // before it starts; the registration is inactive when no tree is shown. The tree is
    // rearranged or freed only once every registration has ended: stop (which must not
    // block) is called and stopRequested() holds when the reader is to end.
    TreeReaders::Reader enterTreeReader(std::function<void()> stop = {});
    TreeReaders& treeReaders() { return treeReaders_; }
    // The stop buttons of the scan screens ask on the abort sheet; its buttons stop the scan
    // (the Volume's and the lost-volume search's stop requests) or go on.
    void stopTreeThread();
    void abortTreeThread();
    void dontAbortTreeThread();

    // The find in the tree on screen and the steps through its matches (see TreeFind).
    TreeFind& treeFind() const { return *treeFind_; }
    // The find in the signature catalogue; null without a window.
    SigCatalogueFind* catalogueFind() const { return catalogueFind_.get(); }
    void findThreadComplete();
    void findNext();
    void findPrev();
    void markAllFound();
    void unmarkAllFound();
    // A click in the "Mark" column: refused with "Process Running" while a save or a session
    // runs; else the marks change, the rows concerned are redrawn, the Save button follows
    // the root's mark and the marked totals are counted again.
    void outlineMarkClicked(NewDirViewHelper* item, bool value) override;
    // A selected file enables the preview button, anything else disables it; with the
    // preview window open the selection is previewed at once.
    void outlineViewSelectionDidChange();
    // Counts the marked files of the shown tree into markedData and markedFiles and shows
    // them; a marked root enables the Save button.
    void countMarkedDataAndFiles();
    bool previewWindowIsVisible() const override;
    bool outlineRowIsSelected(const NewDirViewHelper* item) const override;
    bool outlineSelectionIsFile() const override;
    // The preview window's work (preview:, previewClose: and what lies between); null before
    // setWindow.
    FilePreview* filePreview() const { return preview_.get(); }
    // A change of selection in either outline: the tree's (above) or the catalogue's, whose
    // remove button follows its selected row.
    void outlineViewSelectionDidChange(QTreeView* outlineView);

    // Saving the marked files (see DataSaving): the Save button, the saving sheet's Stop
    // button, and the saved-bytes text and bar.
    void saveData();
    void abortDataSaving();
    void updateTreeProgress(uint64_t savedData);
    DataSaving& dataSaving() const { return *saving_; }
    void setScanInfoOrSavingNotProcessing(bool value) override { scanInfoOrSavingNotProcessing = value; }

    // The signature catalogue of the "Signatures" screen (see SigCatalogueScreen): its files
    // in the resources folder, by the goal of scanMode.
    SigCatalogueScreen& sigCatalogue() const { return *sigCatalogue_; }
    SigCatalogueEditor& sigCatalogueEditor() const;
    void loadSigData();
    void reloadSigData();
    void countSig();
    void selectAllSig();
    void deselectAllSig();
    void addNewSig();
    // An entry the checks refuse is shown in the alert "!Error" with its message and "OK";
    // the sheet stays open.
    void addNewSigOKClicked();
    void addNewSigCancelled();
    void removeFileType();
    // Recovery sessions (see RecoverySessionWork for the workers' share). save: the save
    // panel with the variant's name; on OK the session is written on a worker behind its
    // sheet, and whenDone runs (posted) once the save has ended, or at once when the panel was
    // cancelled. open: the open panel, from the File menu only on the variant's start screen;
    // openScanInfoFile: a session named by the open request, always only there. A session is
    // read on a worker behind its sheet and its tree shown; a file refused anywhere shows
    // "! Error" and opens nothing.
    virtual void save(std::function<void()> whenDone);
    void open(QObject* sender);
    virtual void openScanInfoFile(const std::string& path);
    // A modal alert of "title", "body" (shown as it stands), "defaultButton" and optionally
    // "alternateButton" and "otherButton"; alertResultValue is 1, 0 or -1 by the button.
    void showAlertPanelWithData(const Dict& alertPanelData);
    // What the session workers set, on the main thread. setSelectedVolume keeps a copy marked
    // as coming from a file.
    void setSelectedVolume(const std::shared_ptr<Volume>& volume);
    void setScanMode(int value) { scanMode = value; }
    void setRawSearchMode(int value) { rawSearchMode = value; }
    void setIsPTListOrPTScanListChosen(int value) { isPTListOrPTScanListChosen = value; }
    void setPartitionListDictArray(const ArrayRef& value) { partitionListDictArray = value ? value : Array::make(); }
    void setPartitionScanListDictArray(const ArrayRef& value)
    {
        partitionScanListDictArray = value ? value : Array::make();
    }
    void setFirst5Sectors(const std::vector<uint8_t>& data);
    void setSelectedVolumeScanInfoSaved(bool value);
    // A session is being saved or opened.
    bool sessionWorkRunning() const { return sessionWorks_ > 0; }

    // STAND-IN for what later work fills in: resuming from the snapshot.
    virtual void openScanInfoAutoRecoveryAndScanThread();
    // Empties the loaded signature catalogue; its outline shows the placeholder.
    virtual void dropLoadedCatalogue();
    // The end of the lost-volume search: its found volumes, completed from the disk's record.
    virtual void showPTScanList();
    // The loading sheet's end ("window loading drives ended"): the drive list's rows appear.
    virtual void sheetDidEnd(QDialog* sheet, int returnCode, const std::string& contextInfo);
    // The actions of the find fields, the catalogue find's stepper and a double click in the
    // tree; and the goal screens' pictures under the mouse (HoverButtonTarget).
    virtual void find();
    virtual void findFileTypes();
    virtual void stepperFTClicked();
    // preview: (see FilePreview).
    virtual void preview();
    void changeMainScreenImages() override;
    void resetMainScreenImages() override;
    void changeRecoverFilesTabImages() override;
    void resetRecoverFilesTabImages() override;
    void changeRecoverPhotosTabImages() override;
    void resetRecoverPhotosTabImages() override;
    void changeRecoverPartitionsTabImages() override;
    void resetRecoverPartitionsTabImages() override;

    // Fields of the controller, named as the workers and later screens know them.
    int usingWhichPart;
    std::string scanInfoFileExtension;
    InterfacePictures pictures;
    // The main window's place (its geometry, without the window system's frame) and size as
    // the set-up left them, to restore and limit it.
    QRect initialWindowFrame;
    QSize initialWindowSize;
    ArrayRef partitionListDictArray;
    ArrayRef partitionScanListDictArray;
    ArrayRef volumeScanFoundArray;
    bool zeroTableViewDrivesList = true;
    std::string model = "-";
    std::string serial = "-";
    std::string revision = "-";
    int scanMode = -1;
    int treeScanMode = -1;
    int isPTListOrPTScanListChosen = -1;
    int displayDrvOrVolOrBoth = -1;
    // The scan started (RawSearchModeChoice::Mode); -1 before the first.
    int rawSearchMode = -1;
    DictRef selectedDrvOrVolDict;
    int osVersion = 3;
    std::atomic<bool> scanInfoOrSavingNotProcessing{true};
    std::string mainScanStatus;
    // A resumed search's marked extensions (strings; null once taken) and resume position.
    ArrayRef autoRecSigExtArray;
    uint64_t autoRecBeginSize = 0;
    double scanStartDate = 0; // seconds of the clock
    std::shared_ptr<Volume> selectedVolume;
    std::shared_ptr<DMedia> selectedDrive;
    // The root of the arrangement on screen; null while a change or a freeing is under way.
    NewDir* dirRootTemp = nullptr;
    std::unique_ptr<NewDirViewHelper> emptyDirHelper; // "Loading...", for the controller's life
    uint64_t markedData = 0;
    uint32_t markedFiles = 0;
    // The opened session's disk: its first sectors, and whether and where it was found.
    std::vector<uint8_t> first5Sectors;
    bool driveNotConnected = false;
    bool volumeNotConnected = false;
    bool foundDrivePathIsDifferent = false;
    int foundDriveDictArrayIndex = -1;
    int foundVolumeDictArrayIndex = -1;
    int alertResultValue = 0;

private:
    // The sheet over the window while the snapshot is written.
    void showSavingAutoRecoverySession(bool shown);
    void showLoadingAutoRecoverySession(bool shown);
    void showAutoRecoverySheet(QDialog* sheet, ProgressIndicator* progress, bool shown);
    // What was read of the snapshot becomes the controller's, and the search resumes; a
    // snapshot that could not be read is told.
    void resumeAutoRecovery(std::optional<AutoRecoverySnapshot::Loaded> loaded);
    // What a build of the drive list reads; taken on the main thread, used on any.
    struct DriveListSource {
        const MediaRegistry* registry;
        const MountTable* mountTable;
        std::string iconFolder;
    };
    DriveListSource driveListSource() const;
    static DriveList buildDriveList(const DriveListSource& source); // any thread
    void publishDriveList(DriveList built);
    // Starts runSheetForDrivesLoading on a detached thread, the table empty meanwhile.
    void startDrivesLoading();
    // Thread body of the drive-list reload: the list is built on this thread, every interface
    // step is made on the main thread, waiting, and only while the controller lives.
    static void runSheetForDrivesLoading(const std::weak_ptr<Kavro_Recovery_SoftwareAppDelegate*>& controller,
        const DriveListSource& source);
    void beginLoadingDrivesSheet();
    void endLoadingDrivesSheet();
    // The heading of the drive list by displayDrvOrVolOrBoth; -1 leaves it.
    void setDrivesListHeading();
    void showAddRemoveFileTypeButtons(bool shown);
    // goal: 1 files, 2 photos, 3 partitions (the goal screens' groups).
    void chooseGoal(int goal);
    void chooseMode(int mode);
    void backToMainScreen(int goal);
    void showFoundVolumesList();
    void showPartitionList();
    // The scan set-up's steps.
    bool buildSelectedVolume(const DictRef& record);
    void refuseCorruptVolume();
    void listPartitions(const DictRef& disk);
    // The Volume of the list's selected row, the list noted in isPTListOrPTScanListChosen;
    // the disk is let go once the Volume is made. False with no row or no Volume.
    bool volumeFromList(QTableView* list, int chosenFrom);
    void startVolumeSearch();
    uint64_t rawSearchAreaBytes() const;
    // The thread and options of rawSearchMode, resumed when a position is given; none (and
    // a log line) for a rawSearchMode that names no scan.
    std::optional<ScanStartOptions::ScanStart> scanToStart(std::optional<uint64_t> resumePosition) const;
    void showScanStart();
    void startScan(ScanStartOptions::ScanStart scan);
    void centreMainWindow();
    void connectNavigation();
    void connectTreeScreen();
    // "Important Tip" before the tree is left; true on "OK".
    bool askImportantTip();
    // The tree outline lets go of the tree and the views start afresh for a new one.
    void startTreeViewsAfresh();
    // The root the outline shows, or null while it shows the placeholder.
    NewDir* shownRoot() const;
    // The arrangement buttons' titles and pictures.
    void showArrangementTitle(QAbstractButton* button, std::string_view title);
    // runSheetForPreparingTree: the main thread's share before and after the worker.
    void runSheetForPreparingTree(bool fileTypesToggle);
    void preparedTree(const std::shared_ptr<TreeArrangements>& views, const std::shared_ptr<Volume>& volume,
        NewDir* shown, bool flipFileTypes, bool flipDeleted);
    // The worker's share of freeTree: once no reader is left, the trees and their items go.
    static void freeTreeThread(TreeReaders readers, std::shared_ptr<TreeArrangements> views, NewDir* dataRoot);
    // freeTreeThread: the main thread's share after the worker.
    void freedTree(const std::shared_ptr<Volume>& volume, bool goBack, const std::shared_ptr<DriveList>& built);
    // Marking is refused with "Process Running" while a save or a session runs.
    bool marksMayChange();
    // After marks changed below and above item: its rows, the Save button, the totals.
    void marksChanged(NewDirViewHelper* item);
    void markAllFound(bool value);
    // Unfolds the folders of the match at index, selects its row alone and scrolls to it.
    void showMatch(size_t index);
    // The sessions' main-thread shares: before the worker starts and once it has ended.
    SessionFilePanel& sessionPanel();
    // Opening is refused, with "! Can not open recovery session file now", off the start
    // screen or while a tree, a session or the freeing of a tree is about.
    bool sessionMayOpenNow();
    void saveScanInfo(const std::string& path, std::function<void()> whenDone);
    void savedScanInfo(const std::string& path, const RecoverySessionWriter::Result& result,
        const RecoverySessionWork::Save& job);
    void openScanInfo(const std::string& path);
    void openedScanInfo(const std::string& path, RecoverySessionWork::Opened opened);
    // A session worker's sheet ended, its bar at rest.
    void endSessionSheet(QDialog* sheet, ProgressIndicator* bar);
    void showSessionAlert(const std::string& title, const std::string& body);
    // Sets bar's value from any thread, on the main thread, while this controller lives; the
    // first value makes it determinate over 0 to maxValue.
    std::function<void(double)> progressIn(ProgressIndicator* bar, double maxValue);
    // Shows the elapsed-time text in field, on the main thread, while this controller lives.
    std::function<void(const std::string&)> showElapsedIn(QWidget* field);

    Environment env_;
    MainWindow* window_ = nullptr;
    std::unique_ptr<AlertPresenter> ownAlerts_;
    std::unique_ptr<ProgressTick> tick_;
    std::unique_ptr<ElapsedTimeDisplay> elapsed_;
    std::unique_ptr<DataSaving> saving_;
    std::unique_ptr<RequestFileWatcher> watcher_;
    QPointer<QMessageBox> aboutPanel_;
    // The receiver of the window's signals: they end with the controller.
    std::unique_ptr<QObject> connections_;
    std::shared_ptr<Kavro_Recovery_SoftwareAppDelegate*> self_;
    std::unique_ptr<DriveTables> tables_;
    int drivesLoadings_ = 0; // main thread
    std::unique_ptr<NewDir, void (*)(NewDir*)> emptyDir_;
    std::shared_ptr<TreeArrangements> arrangements_;
    TreeReaders treeReaders_;
    std::unique_ptr<TreeFind> treeFind_;
    int treeWorks_ = 0; // main thread
    std::unique_ptr<SigCatalogueFind> catalogueFind_;
    std::unique_ptr<TreeOutlineModel> outlineModel_;
    std::unique_ptr<OutlineCell> outlineCell_;
    std::unique_ptr<OutlineImageCell> outlineImageCell_;
    std::unique_ptr<FilePreview> preview_;
    std::unique_ptr<SigCatalogueScreen> sigCatalogue_;
    std::unique_ptr<SessionFilePanel> ownSessionPanel_;
    int sessionWorks_ = 0; // main thread

    mutable std::mutex driveListMutex_;
    ArrayRef driveDictArray_ = Array::make();
    ArrayRef volumeDictArray_ = Array::make();
    ArrayRef volumeDictArrayHFSOnly_ = Array::make();
};
