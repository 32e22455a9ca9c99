#pragma once

#include <functional>
#include <optional>
#include <string>

class QWidget;

// Where a recovery-session file is chosen: file dialogs in the program, scripted answers in
// tests. Both panels show as sheets on window, open in startFolder, offer only files of the
// session extension and return at once; didEnd runs later on the main thread with the chosen
// path, or nothing when the panel was cancelled.
class SessionFilePanel {
public:
    virtual ~SessionFilePanel() = default;
    // Proposes name; the extension is added to a name without it; new folders allowed.
    virtual void beginSavePanel(QWidget* window, const std::string& startFolder, const std::string& name,
        const std::string& extension, std::function<void(std::optional<std::string>)> didEnd) = 0;
    // One existing file, no folders.
    virtual void beginOpenPanel(QWidget* window, const std::string& startFolder, const std::string& extension,
        std::function<void(std::optional<std::string>)> didEnd) = 0;
};
