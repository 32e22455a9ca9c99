#pragma once

#include "Array.h"

#include <string>
#include <vector>

// The array that describes a modal alert: title, message format, default button, the
// alternate button (arrays of five or more), the other button (arrays of six), and last an
// array whose first element is the placeholder YES and whose further elements (at most
// three) are the message's arguments.
struct AlertRequest {
    std::string title;
    std::string message;
    std::vector<std::string> buttons; // default first; one to three
    std::vector<Value> arguments;

    static ArrayRef make(const std::string& title, const std::string& message,
        const std::vector<std::string>& buttons, const std::vector<Value>& arguments = {});
    // Reads a request back; malformed arrays give an empty title and no buttons.
    static AlertRequest parse(const ArrayRef& request);
    // The message with its arguments put in.
    std::string formattedMessage() const;
};
