#include "MainWindow.h"

#include "PTScanProgressScreen.h"
#include "ProgressScreen.h"
#include "ScreenIdentifiers.h"
#include "SignaturesScreen.h"

#include <QCloseEvent>
#include <QTabBar>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setupUi(this);
    mainScreen_ = addScreen<MainScreen>(Screens::MainScreen);
    recoverFilesScreen_ = addScreen<RecoverFilesScreen>(Screens::RecoverFiles);
    recoverPhotosScreen_ = addScreen<RecoverPhotosScreen>(Screens::RecoverPhotos);
    recoverPartitionsScreen_ = addScreen<RecoverPartitionsScreen>(Screens::RecoverPartitions);
    drivesListScreen_ = addScreen<DrivesListScreen>(Screens::DrivesList);
    ptListScreen_ = addScreen<PTListScreen>(Screens::PTList);
    ptScanProgressScreen_ = addScreen<PTScanProgressScreen>(Screens::PTScanProg);
    ptScanListScreen_ = addScreen<PTScanListScreen>(Screens::PTScanList);
    treeScanModeScreen_ = addScreen<TreeScanModeScreen>(Screens::TreeScanMode);
    signaturesScreen_ = addScreen<SignaturesScreen>(Screens::Signatures);
    rawSliderScreen_ = addScreen<RawSliderScreen>(Screens::RawSlider);
    progressScreen_ = addScreen<ProgressScreen>(Screens::Progress);
    treeScreen_ = addScreen<TreeScreen>(Screens::Tree);
    tabView->setCurrentIndex(0);

    windowLoadingDrives_ = addSheet<WindowLoadingDrives>("windowLoadingDrives");
    windowPreparingTree_ = addSheet<WindowPreparingTree>("windowPreparingTree");
    windowReturningTree_ = addSheet<WindowReturningTree>("windowReturningTree");
    alertWindowForAbort_ = addSheet<AlertWindowForAbort>("alertWindowForAbort");
    windowSavingRecoverySession_ = addSheet<WindowSavingRecoverySession>("windowSavingRecoverySession");
    windowLoadingRecoverySession_ = addSheet<WindowLoadingRecoverySession>("windowLoadingRecoverySession");
    windowSavingAutoRecoverySession_ = addSheet<WindowSavingAutoRecoverySession>("windowSavingAutoRecoverySession");
    windowLoadingAutoRecoverySession_ = addSheet<WindowLoadingAutoRecoverySession>("windowLoadingAutoRecoverySession");
    windowSavingData_ = addSheet<WindowSavingData>("windowSavingData");
    newSigWindow_ = addSheet<NewSigWindow>("newSigWindow");

    // A window of its own beside the main window; the program picks the tab to show.
    previewWindow_ = new PreviewWindow(this);
    previewWindow_->setObjectName(QStringLiteral("previewWindow"));
    previewWindow_->setWindowFlags(Qt::Window);
    previewWindow_->previewTabs->tabBar()->hide();

    initialWindowSize_ = size();
    applySizeRule();
}

template <class Screen>
Screen* MainWindow::addScreen(const char* identifier)
{
    auto* page = new Screen;
    page->setObjectName(QString::fromUtf8(identifier));
    tabView->addWidget(page);
    return page;
}

template <class Window>
Window* MainWindow::addSheet(const char* name)
{
    auto* sheet = new Window(this);
    sheet->setObjectName(QString::fromUtf8(name));
    sheet->setWindowModality(Qt::WindowModal);
    return sheet;
}

void MainWindow::showScreen(const std::string& identifier)
{
    if (QWidget* page = screen(identifier)) {
        tabView->setCurrentWidget(page);
        applySizeRule();
    }
}

std::string MainWindow::currentScreen() const
{
    QWidget* page = tabView->currentWidget();
    return page ? page->objectName().toStdString() : std::string();
}

QWidget* MainWindow::screen(const std::string& identifier) const
{
    for (int i = 0; i < tabView->count(); ++i)
        if (tabView->widget(i)->objectName().toStdString() == identifier)
            return tabView->widget(i);
    return nullptr;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (shouldClose && !shouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
    if (willClose)
        willClose();
}

void MainWindow::applySizeRule()
{
    if (currentScreen() == Screens::Tree) {
        setMinimumSize(initialWindowSize_);
        setMaximumSize(initialWindowSize_.width(), QWIDGETSIZE_MAX);
    } else {
        setFixedSize(initialWindowSize_);
    }
}
