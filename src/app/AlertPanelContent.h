#pragma once

#include "Array.h"

#include <optional>
#include <string>
#include <vector>

// What an alertRequest (see AlertRequest) puts on screen: title, message text and buttons.
class AlertPanelContent {
public:
    std::string title;
    std::string text;
    std::vector<std::string> buttons;

    // The message format is shown as it stands when the arguments array holds only its
    // placeholder, and with elements 1 to 3 put in otherwise. None, so no panel at all, for an
    // arguments array of more than four elements, and for a request of fewer than four
    // elements or whose last element is not an array (it has no button to answer with).
    static std::optional<AlertPanelContent> fromRequest(const ArrayRef& request);
};
