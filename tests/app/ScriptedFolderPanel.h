#pragma once

#include "FolderPanel.h"

#include <QTimer>

#include <deque>
#include <optional>
#include <string>
#include <vector>

// Answers the folder panel with scripted folders (none: cancelled), after the call returns.
class ScriptedFolderPanel : public FolderPanel {
public:
    void beginSheet(QWidget* window, const std::string& startFolder,
        std::function<void(std::optional<std::string>)> didEnd) override
    {
        begun.push_back({window, startFolder});
        std::optional<std::string> answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        QTimer::singleShot(0, [this, didEnd = std::move(didEnd), answer] {
            didEnd(answer);
            ++ended;
        });
    }
    struct Begun {
        QWidget* window;
        std::string startFolder;
    };
    std::vector<Begun> begun;
    std::deque<std::optional<std::string>> answers;
    size_t ended = 0; // panels that have ended, their completion run
};
