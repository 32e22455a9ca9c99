#pragma once

#include "Dict.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

// What the lost-volume search shows on the controller's search screen: each record goes
// to updateVolumeScanProgress on the main thread, and the caller waits until it is shown.
class VolumeScanProgress {
public:
    static void send(std::initializer_list<std::pair<const std::string, Value>> keys);
    // Runs beforeShowing on the main thread first, in the same wait: for changes to the
    // controller's lists that the record announces (made even when no controller is set).
    static void send(const DictRef& record, const std::function<void()>& beforeShowing = {});
    // The remaining time of a verification's walk or count.
    static void subTask(const std::string& remaining);
};
