#pragma once

#include <QMainWindow>
#include <QStackedWidget>

#include <functional>
#include <string>

class ProgressScreen;
class PTScanProgressScreen;

// The main window: a stack of screens, each page named by its screen identifier (see
// Screens), and the menu commands. It keeps its initial size on every screen; on "Tree" it
// keeps the initial width and grows in height only, which is also all that zooming may do.
class MainWindow : public QMainWindow {
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Unknown identifiers change nothing.
    void showScreen(const std::string& identifier);
    std::string currentScreen() const;
    QWidget* screen(const std::string& identifier) const;
    ProgressScreen* progressScreen() const { return progressScreen_; }
    PTScanProgressScreen* ptScanProgressScreen() const { return ptScanProgressScreen_; }
    QSize initialWindowSize() const { return initialWindowSize_; }

    // Asked when the user closes the window; told when the window does close.
    std::function<bool()> shouldClose;
    std::function<void()> willClose;

    QAction* quitAction;
    QAction* helpAction;
    QAction* supportAction;
    QAction* aboutAction;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void applySizeRule();

    QStackedWidget* screens_;
    ProgressScreen* progressScreen_;
    PTScanProgressScreen* ptScanProgressScreen_;
    QSize initialWindowSize_;
};
