/*
 * Replaces the save and open panels with a recorder that answers from a script. A request is noted
 * at once and takes its answer from the one queue both kinds share, but its completion runs from
 * the event loop.
 */
#pragma once

#include "SessionFilePanel.h"

#include <QTimer>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Answers the session panels with scripted paths (none: cancelled), after the call returns.
class ScriptedSessionPanel : public SessionFilePanel {
public:
    void beginSavePanel(QWidget*, const std::string& startFolder, const std::string& name, const std::string& extension,
        std::function<void(std::optional<std::string>)> didEnd) override
    {
        saves.push_back({startFolder, name, extension});
        answer(std::move(didEnd));
    }
    void beginOpenPanel(QWidget*, const std::string& startFolder, const std::string& extension,
        std::function<void(std::optional<std::string>)> didEnd) override
    {
        // Opening has no proposed file name, so the shared record keeps that field empty.
        opens.push_back({startFolder, "", extension});
        answer(std::move(didEnd));
    }
    struct Begun {
        std::string startFolder, name, extension;
    };
    std::vector<Begun> saves, opens;
    std::deque<std::optional<std::string>> answers;
    // Runs right after an answer was handled, before the event loop runs again.
    std::function<void()> afterAnswer;

private:
    void answer(std::function<void(std::optional<std::string>)> didEnd)
    {
        std::optional<std::string> path;
        // The answer is taken when the panel is begun, not when the timer fires, so overlapping
        // requests get their answers in the order of the calls.
        if (!answers.empty()) {
            path = answers.front();
            answers.pop_front();
        }
        // The callback captures this, so the panel has to live until its pending timers have
        // fired.
        QTimer::singleShot(0, [this, didEnd = std::move(didEnd), path] {
            didEnd(path);
            if (afterAnswer)
                afterAnswer();
        });
    }
};
