#pragma once

#include <functional>
#include <string_view>
#include <utility>

// Runs the steps of a scan thread by name, telling an observer before each one: tests
// record the order there and raise a stop request at a chosen step.
class ScanSteps {
public:
    using Observer = std::function<void(std::string_view step)>;

    explicit ScanSteps(Observer observer = {}) : observer_(std::move(observer)) {}

    template <class Step>
    decltype(auto) operator()(std::string_view name, Step&& step) const
    {
        if (observer_)
            observer_(name);
        return std::forward<Step>(step)();
    }

private:
    Observer observer_;
};
