#pragma once

#include <optional>

class ProgressIndicator;

// One change of a progress indicator, made on the main thread by updateProgressIndicator in
// the order of the members. Without an indicator nothing happens.
struct ProgressIndicatorCommand {
    ProgressIndicator* progressIndicator = nullptr;
    std::optional<bool> setIndeterminate = std::nullopt;
    std::optional<bool> animation = std::nullopt; // true starts it, false stops it
    std::optional<double> minValue = std::nullopt;
    std::optional<double> maxValue = std::nullopt;
    std::optional<double> doubleValue = std::nullopt;
    std::optional<double> incrementBy = std::nullopt;
};
