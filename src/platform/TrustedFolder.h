#pragma once

#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// A folder beside the program that the program, running as root, may read requests from and
// delete files in. It is opened from / one folder at a time, following no symbolic link, and
// every folder on the way, the folder itself included, must pass the check: owned by root (or
// by the user the program runs as) and not writable by group or others. So a user who owns
// some folder above it (a clone in a home folder, run as root) cannot swap that folder for a
// link. Its files are reached through the folder opened once, so replacing the folder's path
// after the check changes nothing.
class TrustedFolder {
public:
    // Whether one folder on the way may be trusted, from what fstat says of it.
    using FolderCheck = std::function<bool(const struct stat& folder)>;
    // The check the program makes: owned by root or by owner, not writable by group or others.
    static bool ownedAndClosed(const struct stat& folder, uid_t owner);

    // Opens and checks path, which must be absolute; owner is the user the program runs as
    // (root outside tests). A check, when given, decides in place of ownedAndClosed: tests,
    // which run in the system's temporary folder, trust the system's folders above their own.
    TrustedFolder(const std::string& path, uid_t owner, const FolderCheck& check = {});
    ~TrustedFolder();
    TrustedFolder(const TrustedFolder&) = delete;
    TrustedFolder& operator=(const TrustedFolder&) = delete;

    bool trusted() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    // What lstat says of the entry of that name; false when there is none or not trusted.
    bool entry(const char* name, struct stat& st) const;
    // Whether an entry of that name exists, of whatever kind; false when not trusted.
    bool contains(const char* name) const;
    // Deletes the entry (a symbolic link itself, not what it names; a folder only when
    // empty); false when not trusted or not deleted.
    bool remove(const char* name) const;

private:
    int fd_ = -1;
};
