#pragma once

#include <QWidget>

#include <optional>
#include <string>

// One change of a text field (any widget with a "text" property), made on the main thread by
// updateTextField. Both members are required.
struct TextFieldCommand {
    QWidget* textField = nullptr;
    std::optional<std::string> string = std::nullopt; // "textField String"
};
