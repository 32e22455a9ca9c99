#pragma once

#include "AlertPresenter.h"

#include <deque>

// Answers alerts with scripted buttons (0 when the script is used up) and keeps what it showed.
class ScriptedAlerts : public AlertPresenter {
public:
    struct Shown {
        std::string title;
        std::string text;
        std::vector<std::string> buttons;
    };

    int runModal(const std::string& title, const std::string& text, const std::vector<std::string>& buttons) override;

    void script(std::deque<int> answers) { answers_ = std::move(answers); }
    std::vector<Shown> shown;

private:
    std::deque<int> answers_;
};
