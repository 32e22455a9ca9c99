#pragma once

#include "FormWidget.h"
#include "ui_AlertWindowForAbort.h"
#include "ui_DrivesListScreen.h"
#include "ui_MainScreen.h"
#include "ui_MainWindow.h"
#include "ui_NewSigWindow.h"
#include "ui_PTListScreen.h"
#include "ui_PTScanListScreen.h"
#include "ui_PreviewWindow.h"
#include "ui_RawSliderScreen.h"
#include "ui_RecoverFilesScreen.h"
#include "ui_RecoverPartitionsScreen.h"
#include "ui_RecoverPhotosScreen.h"
#include "ui_TreeScanModeScreen.h"
#include "ui_TreeScreen.h"
#include "ui_WindowLoadingAutoRecoverySession.h"
#include "ui_WindowLoadingDrives.h"
#include "ui_WindowLoadingRecoverySession.h"
#include "ui_WindowPreparingTree.h"
#include "ui_WindowReturningTree.h"
#include "ui_WindowSavingAutoRecoverySession.h"
#include "ui_WindowSavingData.h"
#include "ui_WindowSavingRecoverySession.h"

#include <QDialog>
#include <QMainWindow>

#include <functional>
#include <string>

class ProgressScreen;
class PTScanProgressScreen;
class SignaturesScreen;

// The screens, sheets and windows, each laid out by its form (src/app/forms/) with the
// controls under the names the controller knows them by.
using MainScreen = FormWidget<QWidget, Ui::MainScreen>;
using RecoverFilesScreen = FormWidget<QWidget, Ui::RecoverFilesScreen>;
using RecoverPhotosScreen = FormWidget<QWidget, Ui::RecoverPhotosScreen>;
using RecoverPartitionsScreen = FormWidget<QWidget, Ui::RecoverPartitionsScreen>;
using DrivesListScreen = FormWidget<QWidget, Ui::DrivesListScreen>;
using PTListScreen = FormWidget<QWidget, Ui::PTListScreen>;
using PTScanListScreen = FormWidget<QWidget, Ui::PTScanListScreen>;
using TreeScanModeScreen = FormWidget<QWidget, Ui::TreeScanModeScreen>;
using RawSliderScreen = FormWidget<QWidget, Ui::RawSliderScreen>;
using TreeScreen = FormWidget<QWidget, Ui::TreeScreen>;
using WindowLoadingDrives = FormWidget<QDialog, Ui::WindowLoadingDrives>;
using WindowPreparingTree = FormWidget<QDialog, Ui::WindowPreparingTree>;
using WindowReturningTree = FormWidget<QDialog, Ui::WindowReturningTree>;
using AlertWindowForAbort = FormWidget<QDialog, Ui::AlertWindowForAbort>;
using WindowSavingRecoverySession = FormWidget<QDialog, Ui::WindowSavingRecoverySession>;
using WindowLoadingRecoverySession = FormWidget<QDialog, Ui::WindowLoadingRecoverySession>;
using WindowSavingAutoRecoverySession = FormWidget<QDialog, Ui::WindowSavingAutoRecoverySession>;
using WindowLoadingAutoRecoverySession = FormWidget<QDialog, Ui::WindowLoadingAutoRecoverySession>;
using WindowSavingData = FormWidget<QDialog, Ui::WindowSavingData>;
using NewSigWindow = FormWidget<QDialog, Ui::NewSigWindow>;
using PreviewWindow = FormWidget<QWidget, Ui::PreviewWindow>;

// The main window: the menus and the stack of screens (tabView), each page named by its
// screen identifier (see Screens); it owns the sheets, which are window-modal dialogs over
// it, and the preview window. It keeps its initial size on every screen; on "Tree" it keeps
// the initial width and grows in height only, which is also all that zooming may do.
class MainWindow : public QMainWindow, public Ui::MainWindow {
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Unknown identifiers change nothing.
    void showScreen(const std::string& identifier);
    std::string currentScreen() const;
    QWidget* screen(const std::string& identifier) const;
    QSize initialWindowSize() const { return initialWindowSize_; }

    MainScreen* mainScreen() const { return mainScreen_; }
    RecoverFilesScreen* recoverFilesScreen() const { return recoverFilesScreen_; }
    RecoverPhotosScreen* recoverPhotosScreen() const { return recoverPhotosScreen_; }
    RecoverPartitionsScreen* recoverPartitionsScreen() const { return recoverPartitionsScreen_; }
    DrivesListScreen* drivesListScreen() const { return drivesListScreen_; }
    PTListScreen* ptListScreen() const { return ptListScreen_; }
    PTScanProgressScreen* ptScanProgressScreen() const { return ptScanProgressScreen_; }
    PTScanListScreen* ptScanListScreen() const { return ptScanListScreen_; }
    TreeScanModeScreen* treeScanModeScreen() const { return treeScanModeScreen_; }
    SignaturesScreen* signaturesScreen() const { return signaturesScreen_; }
    RawSliderScreen* rawSliderScreen() const { return rawSliderScreen_; }
    ProgressScreen* progressScreen() const { return progressScreen_; }
    TreeScreen* treeScreen() const { return treeScreen_; }

    WindowLoadingDrives* windowLoadingDrives() const { return windowLoadingDrives_; }
    WindowPreparingTree* windowPreparingTree() const { return windowPreparingTree_; }
    WindowReturningTree* windowReturningTree() const { return windowReturningTree_; }
    AlertWindowForAbort* alertWindowForAbort() const { return alertWindowForAbort_; }
    WindowSavingRecoverySession* windowSavingRecoverySession() const { return windowSavingRecoverySession_; }
    WindowLoadingRecoverySession* windowLoadingRecoverySession() const { return windowLoadingRecoverySession_; }
    WindowSavingAutoRecoverySession* windowSavingAutoRecoverySession() const { return windowSavingAutoRecoverySession_; }
    WindowLoadingAutoRecoverySession* windowLoadingAutoRecoverySession() const
    {
        return windowLoadingAutoRecoverySession_;
    }
    WindowSavingData* windowSavingData() const { return windowSavingData_; }
    NewSigWindow* newSigWindow() const { return newSigWindow_; }
    PreviewWindow* previewWindow() const { return previewWindow_; }

    // Asked when the user closes the window; told when the window does close.
    std::function<bool()> shouldClose;
    std::function<void()> willClose;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void applySizeRule();
    template <class Screen>
    Screen* addScreen(const char* identifier);
    template <class Window>
    Window* addSheet(const char* name);

    MainScreen* mainScreen_;
    RecoverFilesScreen* recoverFilesScreen_;
    RecoverPhotosScreen* recoverPhotosScreen_;
    RecoverPartitionsScreen* recoverPartitionsScreen_;
    DrivesListScreen* drivesListScreen_;
    PTListScreen* ptListScreen_;
    PTScanProgressScreen* ptScanProgressScreen_;
    PTScanListScreen* ptScanListScreen_;
    TreeScanModeScreen* treeScanModeScreen_;
    SignaturesScreen* signaturesScreen_;
    RawSliderScreen* rawSliderScreen_;
    ProgressScreen* progressScreen_;
    TreeScreen* treeScreen_;

    WindowLoadingDrives* windowLoadingDrives_;
    WindowPreparingTree* windowPreparingTree_;
    WindowReturningTree* windowReturningTree_;
    AlertWindowForAbort* alertWindowForAbort_;
    WindowSavingRecoverySession* windowSavingRecoverySession_;
    WindowLoadingRecoverySession* windowLoadingRecoverySession_;
    WindowSavingAutoRecoverySession* windowSavingAutoRecoverySession_;
    WindowLoadingAutoRecoverySession* windowLoadingAutoRecoverySession_;
    WindowSavingData* windowSavingData_;
    NewSigWindow* newSigWindow_;
    PreviewWindow* previewWindow_;

    QSize initialWindowSize_;
};
