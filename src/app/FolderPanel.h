#pragma once

#include <functional>
#include <optional>
#include <string>

class QWidget;

// Where the folder to save into is chosen: a folder dialog in the program, scripted answers
// in tests.
class FolderPanel {
public:
    virtual ~FolderPanel() = default;
    // Shows a panel as a sheet on window, opened in startFolder: folders only, one of them,
    // new folders allowed, prompt "Save". Returns at once; didEnd runs on the main thread
    // with the chosen folder, or nothing when the panel was cancelled.
    virtual void beginSheet(QWidget* window, const std::string& startFolder,
        std::function<void(std::optional<std::string>)> didEnd) = 0;
};
