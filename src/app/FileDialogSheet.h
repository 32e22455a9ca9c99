#pragma once

#include <functional>
#include <optional>
#include <string>

class QFileDialog;
class QWidget;

// A window-modal file dialog of Qt's own (the desktop's dialog would run as root inside the
// user's session) that deletes itself when it ends; didEnd gets the first file chosen, or
// nothing when it was cancelled. The caller sets its modes and opens it.
class FileDialogSheet {
public:
    static QFileDialog* make(QWidget* window, const std::string& startFolder,
        std::function<void(std::optional<std::string>)> didEnd);
};
