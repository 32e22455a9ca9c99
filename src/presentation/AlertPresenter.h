#pragma once

#include <string>
#include <vector>

// Where modal alerts are shown: message boxes in the program, scripted answers in tests.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // Shows title and text with one to three buttons (default, alternate, other) and returns
    // the index of the pressed one. Main thread; returns when the user has answered.
    virtual int runModal(const std::string& title, const std::string& text, const std::vector<std::string>& buttons) = 0;
};
