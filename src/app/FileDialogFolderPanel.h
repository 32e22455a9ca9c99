#pragma once

#include "FolderPanel.h"

// The folder panel as a window-modal file dialog of Qt's own (the desktop's dialog would run
// as root inside the user's session).
class FileDialogFolderPanel : public FolderPanel {
public:
    void beginSheet(QWidget* window, const std::string& startFolder,
        std::function<void(std::optional<std::string>)> didEnd) override;
};
