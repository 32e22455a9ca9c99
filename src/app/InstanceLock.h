#pragma once

class TrustedFolder;

// One program runs at a time from an install folder: the first holds a lock on
// "running.lock" in the application folder for as long as it runs; the lock goes with the
// process, so a crash leaves nothing to clean up.
class InstanceLock {
public:
    enum class State {
        Held,       // this object holds it
        Busy,       // another program (or object) holds it
        Unavailable // the folder is not trusted or the file cannot be made: no guard
    };
    static constexpr const char* fileName = "running.lock";

    explicit InstanceLock(const TrustedFolder& folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return state_; }

private:
    int fd_ = -1;
    State state_ = State::Unavailable;
};
