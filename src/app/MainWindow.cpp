#include "MainWindow.h"

#include "PTScanProgressScreen.h"
#include "ProgressScreen.h"
#include "ScreenIdentifiers.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QVBoxLayout>

namespace {

// Until a screen gets its controls it shows its name.
QWidget* placeholderPage(const char* identifier)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(QString::fromUtf8(identifier), page);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    label->setFont(font);
    layout->addWidget(label);
    return page;
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), screens_(new QStackedWidget(this)), progressScreen_(new ProgressScreen),
      ptScanProgressScreen_(new PTScanProgressScreen), initialWindowSize_(900, 620)
{
    setWindowTitle(QStringLiteral("Vyn Software File Recovery"));
    for (const char* identifier : Screens::All) {
        QWidget* page = identifier == std::string(Screens::Progress) ? progressScreen_
            : identifier == std::string(Screens::PTScanProg)         ? ptScanProgressScreen_
                                                                     : placeholderPage(identifier);
        page->setObjectName(QString::fromUtf8(identifier));
        screens_->addWidget(page);
    }
    setCentralWidget(screens_);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    quitAction = file->addAction(QStringLiteral("&Quit"));
    quitAction->setShortcut(QKeySequence::Quit);
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    helpAction = help->addAction(QStringLiteral("Vyn Software File Recovery &Help"));
    helpAction->setShortcut(QKeySequence::HelpContents);
    supportAction = help->addAction(QStringLiteral("&Support"));
    aboutAction = help->addAction(QStringLiteral("&About Vyn Software File Recovery"));

    resize(initialWindowSize_);
    applySizeRule();
}

void MainWindow::showScreen(const std::string& identifier)
{
    if (QWidget* page = screen(identifier)) {
        screens_->setCurrentWidget(page);
        applySizeRule();
    }
}

std::string MainWindow::currentScreen() const
{
    QWidget* page = screens_->currentWidget();
    return page ? page->objectName().toStdString() : std::string();
}

QWidget* MainWindow::screen(const std::string& identifier) const
{
    for (int i = 0; i < screens_->count(); ++i)
        if (screens_->widget(i)->objectName().toStdString() == identifier)
            return screens_->widget(i);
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
