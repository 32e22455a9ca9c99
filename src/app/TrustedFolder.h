#pragma once

#include <string>
#include <sys/types.h>

// A folder beside the program that the program, running as root, may read requests from and
// delete files in: a real folder (not a symbolic link) owned by root and not writable by
// group or others. Its files are reached through the folder opened once, so replacing the
// folder's path after the check changes nothing.
class TrustedFolder {
public:
    // Opens and checks path; rootUid is the owner it must have (0 outside tests).
    TrustedFolder(const std::string& path, uid_t rootUid);
    ~TrustedFolder();
    TrustedFolder(const TrustedFolder&) = delete;
    TrustedFolder& operator=(const TrustedFolder&) = delete;

    bool trusted() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    // Whether an entry of that name exists, of whatever kind; false when not trusted.
    bool contains(const char* name) const;
    // Deletes the entry (a symbolic link itself, not what it names); false when not trusted.
    bool remove(const char* name) const;

private:
    int fd_ = -1;
};
