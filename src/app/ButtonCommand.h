#pragma once

#include <QAbstractButton>
#include <QIcon>

#include <optional>
#include <string>

// One change of a button, made on the main thread by updateButton. Each member stands for
// the key of the same name; an absent one changes nothing. Without a button nothing happens.
struct ButtonCommand {
    QAbstractButton* button = nullptr;
    std::optional<bool> setEnabled;
    std::optional<bool> setHidden;
    std::optional<std::string> setTitle;
    std::optional<QIcon> setImage;
    // Reach buttons that have these slots (the hover buttons); others ignore them.
    std::optional<bool> setAlternateImagesState;
    bool resetButton = false;
};
