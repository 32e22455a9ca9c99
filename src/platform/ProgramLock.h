#pragma once

#include <string>

class TrustedFolder;

// An exclusive lock on a file of the snapshot folder, held by a program for its life: the
// launcher learns whether the main program runs by probing it, and a second launcher finds
// its own lock taken and ends. The lock goes with the process, whatever way it ends.
class ProgramLock {
public:
    // Creates the file when missing (0600, no link followed, closed on exec) and takes the
    // lock without waiting; held() says whether it was had.
    ProgramLock(const TrustedFolder& folder, const std::string& name);
    ~ProgramLock();
    ProgramLock(const ProgramLock&) = delete;
    ProgramLock& operator=(const ProgramLock&) = delete;

    bool held() const { return fd_ >= 0; }

    // Whether some other holder has the lock now; false when the file cannot be had at all.
    static bool heldElsewhere(const TrustedFolder& folder, const std::string& name);

private:
    int fd_ = -1;
};
