#pragma once

#include "SessionFilePanel.h"

// The session panels as Qt's own window-modal file dialogs: a desktop's dialog would run as
// root in the user's session.
class FileDialogSessionPanel : public SessionFilePanel {
public:
    void beginSavePanel(QWidget* window, const std::string& startFolder, const std::string& name,
        const std::string& extension, std::function<void(std::optional<std::string>)> didEnd) override;
    void beginOpenPanel(QWidget* window, const std::string& startFolder, const std::string& extension,
        std::function<void(std::optional<std::string>)> didEnd) override;
};
