#pragma once

#include "RequestFiles.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class TickClock;

// The two watcher threads of the request files: every 5 seconds, when "openFile.dat" lies in
// the folder, openRequested is posted to the main thread (it reads the file there); every 2
// seconds "bringFrontFile.dat" is deleted and bringFront posted. Neither waits for the main
// thread. They run for the life of the process, or until the watcher is destroyed.
class RequestFileWatcher {
public:
    RequestFileWatcher(std::string folder, RequestFiles::Rules rules, std::shared_ptr<TickClock> clock);
    // The threads end after their current sleep.
    ~RequestFileWatcher();
    RequestFileWatcher(const RequestFileWatcher&) = delete;
    RequestFileWatcher& operator=(const RequestFileWatcher&) = delete;

    // Starts the open-request watcher, then the bring-to-front watcher.
    void start(std::function<void()> openRequested, std::function<void()> bringFront);

private:
    struct State {
        std::string folder;
        RequestFiles::Rules rules;
        std::shared_ptr<TickClock> clock;
        std::atomic<bool> stop{false};
    };
    std::shared_ptr<State> state_;
};
