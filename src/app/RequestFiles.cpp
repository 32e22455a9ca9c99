/*
 * Passes requests through two files in a folder: one holds the path of a session to open, the
 * other says by its mere presence that the program should come to the front. Work on either begins
 * with the folder check of the rules and then goes through the resulting TrustedFolder. An open
 * request runs through readRequestBytes and sessionPathFrom, which stop at the first failure and
 * leave its reason in a Refusal. It is removed whether accepted or refused, so it is handled once.
 */
#include "RequestFiles.h"

#include "AppPaths.h"
#include "Format.h"
#include "InvokingUser.h"
#include "LogText.h"
#include "Strings.h"
#include "SystemLog.h"
#include "TrustedFolder.h"
#include "Utf16.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// In bytes: room for 2048 UTF-16 units, or 2047 after a byte-order mark.
constexpr size_t kLargestRequest = 4096;

// An empty reason means no refusal, so every failing path has to set a text.
struct Refusal {
    std::string reason;
};

// The request's bytes, or why they are not taken.
std::vector<uint8_t> readRequestBytes(const TrustedFolder& folder, const RequestFiles::Rules& rules, Refusal& refusal)
{
    const char* name = AppPaths::openFileName;
    // Zeroed because the mode is read for the message even when the entry was not found.
    struct stat before {};
    if (!folder.entry(name, before) || !S_ISREG(before.st_mode)) {
        refusal.reason = S_ISDIR(before.st_mode) ? "it is a folder" : "it is not a regular file";
        return {};
    }
    // Without an invoking user only rootUid is accepted as owner.
    if (before.st_uid != rules.rootUid && !(rules.invokingUid && before.st_uid == *rules.invokingUid)) {
        refusal.reason = "it is owned by another user";
        return {};
    }
    // Mode 0644 passes; 0664 is refused for its group write bit.
    if (before.st_mode & (S_IWGRP | S_IWOTH)) {
        refusal.reason = "it is writable by group or others";
        return {};
    }
    if (static_cast<uint64_t>(before.st_size) > kLargestRequest) {
        refusal.reason = "it is larger than 4 KiB";
        return {};
    }
    // O_NONBLOCK keeps the open from hanging if the name has become a pipe since it was looked at,
    // and O_NOFOLLOW makes it fail on a symbolic link.
    int fd = openat(folder.descriptor(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        refusal.reason = format("it cannot be opened, error: %d", errno);
        return {};
    }
    struct stat opened {};
    // One byte more than allowed, so that a file that has grown since the size check shows itself
    // by filling all 4097.
    std::vector<uint8_t> bytes(kLargestRequest + 1);
    size_t got = 0;
    // The owner, mode and size were checked by name; the same device and inode tie those checks to
    // the file now open.
    if (fstat(fd, &opened) != 0 || opened.st_dev != before.st_dev || opened.st_ino != before.st_ino) {
        refusal.reason = "it was replaced while being read";
    } else {
        while (got < bytes.size()) {
            ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
            // A read interrupted by a signal is tried again and not taken for the end of the file.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        if (got > kLargestRequest)
            refusal.reason = "it is larger than 4 KiB";
    }
    close(fd);
    if (!refusal.reason.empty())
        return {};
    bytes.resize(got);
    return bytes;
}

// UTF-16 with an optional byte-order mark; big-endian without one.
std::optional<std::string> decodeUtf16(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    // FF FE 2F 00 is little-endian: two bytes are skipped and (4 - 2) / 2 = 1 unit gives "/".
    // Without a mark, 00 2F gives the same.
    bool little = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    bool big = bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
    size_t skip = (little || big) ? 2 : 0;
    size_t units = (bytes.size() - skip) / 2;
    return little ? Utf16::littleEndianToUtf8(bytes.data() + skip, units)
                  : Utf16::bigEndianToUtf8(bytes.data() + skip, units);
}

// A regular file that is no symbolic link: looked at without following a link, so that no
// device or pipe is ever opened, then opened without following one and checked on what was
// opened, so that a name swapped in between is refused too.
bool isPlainFile(const std::string& path)
{
    struct stat named {};
    if (lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode))
        return false;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened {};
    bool same = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_dev == named.st_dev
        && opened.st_ino == named.st_ino;
    close(fd);
    return same;
}

std::optional<std::string> sessionPathFrom(const std::vector<uint8_t>& bytes, const RequestFiles::Rules& rules,
    Refusal& refusal)
{
    std::optional<std::string> path = decodeUtf16(bytes);
    // A NUL would end the path early in the C calls of isPlainFile, which would then check a
    // different name from the one returned.
    if (!path || path->find('\0') != std::string::npos) {
        refusal.reason = "its text is not UTF-16 text of a path";
        return std::nullopt;
    }
    if (path->empty() || (*path)[0] != '/') {
        refusal.reason = "its text is not an absolute path";
        return std::nullopt;
    }
    // A path ending in "kvdb" is refused where the rules hold "kvd", so a program takes only its
    // own kind of session.
    if (Strings::pathExtension(*path) != rules.sessionExtension) {
        refusal.reason = format("%@ has not the extension %@", LogText::escaped(*path), rules.sessionExtension);
        return std::nullopt;
    }
    if (!isPlainFile(*path)) {
        refusal.reason = format("%@ is not an existing regular file", LogText::escaped(*path));
        return std::nullopt;
    }
    return path;
}

} // namespace

RequestFiles::Rules RequestFiles::Rules::forThisProcess(std::string sessionExtension)
{
    Rules rules;
    // Root, as the program runs. Run by a user instead, it trusts only that user's folders.
    rules.rootUid = geteuid();
    if (auto user = InvokingUser::current())
        rules.invokingUid = user->uid;
    rules.sessionExtension = std::move(sessionExtension);
    return rules;
}

bool RequestFiles::hasOpenRequest(const std::string& folder, const Rules& rules)
{
    struct stat st {};
    // Only looks and removes nothing. Anything but a folder counts, so a pipe of that name still
    // reaches takeOpenFileRequest, which refuses and removes it.
    return rules.trustedFolder(folder).entry(AppPaths::openFileName, st) && !S_ISDIR(st.st_mode);
}

RequestFiles::OpenRequest RequestFiles::takeOpenFileRequest(const std::string& folder, const Rules& rules)
{
    TrustedFolder trusted = rules.trustedFolder(folder);
    if (!trusted.trusted())
        return {Status::FolderUntrusted, {}};
    if (!trusted.contains(AppPaths::openFileName))
        return {Status::Absent, {}};
    Refusal refusal;
    std::vector<uint8_t> bytes = readRequestBytes(trusted, rules, refusal);
    std::optional<std::string> path;
    // Skipped after a refusal, so that the first reason is the one logged.
    if (refusal.reason.empty())
        path = sessionPathFrom(bytes, rules, refusal);
    // Removed before the outcome is acted on; a refused file left behind would be found and logged
    // again on the next poll.
    trusted.remove(AppPaths::openFileName);
    if (!path) {
        SystemLog::log(format("Ignored %@ in %@: %@", AppPaths::openFileName, LogText::escaped(folder), refusal.reason));
        return {Status::Rejected, {}};
    }
    return {Status::Accepted, *path};
}

bool RequestFiles::leaveBringFrontRequest(const std::string& folder, const Rules& rules)
{
    TrustedFolder trusted = rules.trustedFolder(folder);
    if (!trusted.trusted())
        return false;
    // A request still waiting serves for this one too, as the file carries no content.
    if (trusted.contains(AppPaths::bringFrontFileName))
        return true;
    // O_EXCL makes the call fail if the name has been taken since the check, so an existing file
    // is never opened or changed.
    int fd = openat(trusted.descriptor(), AppPaths::bringFrontFileName,
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool RequestFiles::takeBringFrontRequest(const std::string& folder, const Rules& rules)
{
    // The removal is also the test, so looking and taking cannot come apart.
    return rules.trustedFolder(folder).remove(AppPaths::bringFrontFileName);
}

void RequestFiles::logUntrustedFolderOnce(const std::string& folder)
{
    static std::atomic<bool> logged{false};
    // exchange returns the old value, so of two watcher threads arriving together only one logs.
    // The flag is shared by all folders: after the first message, no other folder is reported.
    if (!logged.exchange(true))
        SystemLog::log(format("Request files in %@ are not read: it or a folder above it is not owned by root, "
                              "is writable by group or others, or is a symbolic link",
            LogText::escaped(folder)));
}
