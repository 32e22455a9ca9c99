#pragma once

#include <QAbstractButton>
#include <QIcon>

#include <optional>
#include <string>

// One change of a button, made on the main thread by updateButton. Each member stands for
// the key of the same name; an absent one changes nothing. Without a button nothing happens.
struct ButtonCommand {
    QAbstractButton* button = nullptr;
    std::optional<bool> setEnabled = std::nullopt;
    std::optional<bool> setHidden = std::nullopt;
    std::optional<std::string> setTitle = std::nullopt;
    std::optional<QIcon> setImage = std::nullopt;
    // Reach buttons that have these slots (the hover buttons); others ignore them.
    std::optional<bool> setAlternateImagesState = std::nullopt;
    bool resetButton = false;
};
