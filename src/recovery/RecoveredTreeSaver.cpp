/*
 * Copies the selected nodes of a tree into a target folder and reports what was saved and what
 * failed. The saveDir method resets the state, runs saveTree and then waits for outstanding syncs
 * before it returns the report. The walk keeps a stack of open folders; saveEntries writes a
 * folder's files and creates its subfolders, which saveTree enters later. File data flows from
 * reader_ into a new descriptor, which is then handed to syncs_ for syncing and closing. Once end
 * has set ended_, the loops wind down.
 */
#include "RecoveredTreeSaver.h"

#include "DeviceReads.h"
#include "FileWrites.h"
#include "Format.h"
#include "NewDirStore.h"
#include "SystemLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace {

// Names tried in one folder before a name counts as impossible to find.
constexpr uint32_t kMostCandidates = 100000;
// Below this a name that the target finds too long is not cut further.
constexpr size_t kShortestLimit = 16;

// Owns one file descriptor and closes it on destruction; -1 means none. Moving or releasing leaves
// -1 behind, so a descriptor is never closed twice by two owners.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

int openFolderAt(int parent, const std::string& name)
{
    // O_DIRECTORY with O_NOFOLLOW makes this fail for a file or a link, which createFolder relies
    // on to tell a usable folder from a taken name.
    return ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

std::string because(int error)
{
    return std::strerror(error);
}

} // namespace

// One level of the walk. Its descriptor stays open while the folder is on the stack, so the
// folders held open grow with the tree's depth, not with its width.
struct RecoveredTreeSaver::Folder {
    const NewDir* dir;
    Descriptor fd;
    std::string path; // below the chosen folder
    // Subfolders to enter, with the names they were made under.
    std::vector<std::pair<const NewDir*, std::string>> subfolders = {};
    // Index of the next subfolder to enter; the folder is finished when it equals the size of
    // subfolders.
    size_t next = 0;
    // How many candidates of a saved name were found taken, so that a folder of many equal
    // names does not try them all again for each.
    std::unordered_map<std::string, uint32_t> taken = {};

    std::string pathOf(const std::string& name) const { return path.empty() ? name : path + "/" + name; }
};

// reader_ is built from request_ after the move, which requires request_ to stay declared before
// it in the class. The device is held by reference and must outlive the saver.
RecoveredTreeSaver::RecoveredTreeSaver(Request request)
    : request_(std::move(request)), reader_(request_.device, &DMedia::readSaveSector, request_.settings.readBytes)
{
}

RecoveredTreeSaver::Report RecoveredTreeSaver::saveDir(const NewDir* root, const std::string& path)
{
    report_ = {};
    ended_ = false;
    visited_.clear();
    chosenPath_ = path;
    if (!root || !root->selected)
        return report_;
    syncs_ = std::make_unique<FileSyncQueue>(request_.settings.syncThreads);
    saveTree(root);
    // All syncs must finish before the last results are taken, or files still in the queue would
    // be missing from the counts and failures. A sync error found here can still set the ending.
    syncs_->waitForAll();
    takeSyncResults();
    syncs_.reset();
    return report_;
}

void RecoveredTreeSaver::saveTree(const NewDir* root)
{
    // The chosen folder serves only as the parent for creating the root, so it has no node. Unlike
    // the folders below it, it is opened without O_NOFOLLOW, so its path may itself be a link.
    Folder chosen{nullptr, Descriptor(::open(chosenPath_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), ""};
    if (chosen.fd.get() < 0) {
        report_.error = errno;
        report_.errorPath = chosenPath_;
        end(Ending::TargetFailed);
        return;
    }
    std::string name;
    int fd = createFolder(chosen, root, name);
    if (fd < 0) {
        if (!endsTheSave(errno, name))
            filesBelowFailed(root, name, "its folder could not be made: " + because(errno));
        return;
    }
    // Recorded before the walk, so a damaged tree that leads back to its root does not create it
    // again.
    visited_.insert(root);
    std::vector<std::unique_ptr<Folder>> stack;
    stack.push_back(std::make_unique<Folder>(Folder{root, Descriptor(fd), name}));
    saveEntries(*stack.back());
    while (!stack.empty() && !ended_) {
        Folder& top = *stack.back();
        // Popping a finished folder closes its descriptor, and the walk resumes with the parent's
        // next subfolder.
        if (top.next == top.subfolders.size()) {
            stack.pop_back();
            continue;
        }
        if (stopped())
            break;
        // The index advances before the folder is opened, so a child that fails to open is passed
        // over and not tried again. The pair is copied, so it does not depend on the stack's later
        // growth.
        auto [child, childName] = top.subfolders[top.next++];
        const std::string childPath = top.pathOf(childName);
        int childFd = openFolderAt(top.fd.get(), childName);
        if (childFd < 0) {
            // Made a moment ago; whatever holds the name now is not followed.
            if (!endsTheSave(errno, childPath))
                filesBelowFailed(child, childPath, "its folder could not be opened: " + because(errno));
            continue;
        }
        stack.push_back(std::make_unique<Folder>(Folder{child, Descriptor(childFd), childPath}));
        saveEntries(*stack.back());
    }
}

void RecoveredTreeSaver::saveEntries(Folder& folder)
{
    if (folder.dir->childrenCount == 0)
        return;
    for (NewDir* child : NewDirStore::children(folder.dir)) {
        if (ended_ || stopped())
            return;
        // Skipping an unselected folder also skips everything below it, even entries that are
        // selected themselves.
        if (!child->selected)
            continue;
        if (child->fileType == kNewDirFile) {
            saveFile(folder, child);
            continue;
        }
        if (child->fileType != kNewDirFolder || visited_.count(child))
            continue;
        std::string name;
        int fd = createFolder(folder, child, name);
        if (fd < 0) {
            int error = errno;
            if (!endsTheSave(error, folder.pathOf(name)))
                filesBelowFailed(child, folder.pathOf(name), "its folder could not be made: " + because(error));
            continue;
        }
        ::close(fd);
        // Recorded only once the folder exists, so a later occurrence of the same node is skipped.
        // The descriptor was closed just above and saveTree opens the folder again by name;
        // otherwise a folder with thousands of subfolders would hold as many descriptors.
        visited_.insert(child);
        // A folder without entries is complete once made and needs no visit.
        if (child->childrenCount != 0)
            folder.subfolders.emplace_back(child, name);
    }
}

int RecoveredTreeSaver::createFolder(Folder& parent, const NewDir* dir, std::string& name)
{
    const std::string mapped = mappedName(dir);
    size_t limit = request_.settings.names.maxBytes;
    for (uint32_t taken = 0; taken < kMostCandidates;) {
        name = SavedNames::candidate(mapped, taken, limit);
        if (name.empty())
            break;
        if (::mkdirat(parent.fd.get(), name.c_str(), 0777) == 0) {
            // Only a folder made here is handed to the owner; one that already existed keeps the
            // owner it has.
            int fd = openFolderAt(parent.fd.get(), name);
            if (fd >= 0)
                handOver(fd, parent.pathOf(name));
            return fd;
        }
        int error = errno;
        // The same candidate number is tried again with a shorter limit, as the name was too long
        // and not taken. A limit of 255 becomes 191, then 143; once it is 16 or less, the error is
        // returned to the caller.
        if (error == ENAMETOOLONG && limit > kShortestLimit) {
            limit = limit * 3 / 4;
            continue;
        }
        if (error != EEXIST)
            return -1;
        // An existing folder is used as it is; a name held by a file or a link is not.
        int fd = openFolderAt(parent.fd.get(), name);
        if (fd >= 0)
            return fd;
        ++taken;
    }
    // Reached when no candidate is left or the candidate is empty. EEXIST is not among the errors
    // that end the save, so only this item fails.
    errno = EEXIST;
    return -1;
}

int RecoveredTreeSaver::createFile(Folder& parent, const NewDir* file, std::string& name)
{
    const std::string mapped = mappedName(file);
    size_t limit = request_.settings.names.maxBytes;
    // The count is kept by reference across calls: after two files with the same mapped name were
    // created as candidates 0 and 1, the third starts at 2.
    uint32_t& taken = parent.taken[mapped];
    // Every attempt counts here, shortened names included, so the loop is bounded even though
    // taken may start far above zero.
    for (uint32_t tries = 0; tries < kMostCandidates; ++tries) {
        name = SavedNames::candidate(mapped, taken, limit);
        if (name.empty())
            break;
        // O_EXCL makes checking and creating one step, so a name that appears in between gives
        // EEXIST and is never opened for writing.
        int fd = ::openat(parent.fd.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0755);
        if (fd >= 0) {
            ++taken;
            return fd;
        }
        if (errno == ENAMETOOLONG && limit > kShortestLimit)
            limit = limit * 3 / 4;
        else if (errno == EEXIST)
            ++taken;
        else
            return -1;
    }
    errno = EEXIST;
    return -1;
}

void RecoveredTreeSaver::saveFile(Folder& parent, const NewDir* file)
{
    if (file->fileSize == 0)
        return; // nothing to write, and no file for it
    std::string name;
    Descriptor fd(createFile(parent, file, name));
    const std::string path = parent.pathOf(name);
    if (fd.get() < 0) {
        int error = errno;
        // The file is listed first; endsTheSave then decides whether the error also stops the
        // remaining files.
        fileFailed(path, "it could not be created: " + because(error));
        endsTheSave(error, path);
        return;
    }
    handOver(fd.get(), path);
    int writeError = 0;
    RecoveredFileReader::Result read = reader_.read(
        *file,
        [&](std::span<const uint8_t> bytes) {
            if (!FileWrites::writeAll(fd.get(), bytes, writeError))
                return false;
            report_.savedData += bytes.size();
            // The exchange reads and clears the flag in one step, so a flag raised once leads to
            // at most one progress update.
            if (request_.showSavingProgress && request_.showSavingProgress->exchange(false)
                && request_.updateTreeProgress)
                request_.updateTreeProgress(report_.savedData);
            return true;
        },
        request_.abortSaving);
    // This test comes before the read status, because a refused write shows up there merely as
    // SinkStopped. The file is not queued for syncing; fd closes it on return.
    if (writeError) {
        fileFailed(path, "writing it failed: " + because(writeError));
        endsTheSave(writeError, path);
        return; // closed as it stands
    }
    // Counted as saved once it is synced.
    syncs_->syncAndClose(fd.release(), path, read.status == RecoveredFileReader::Status::Complete);
    // The file was queued above even if its read ended early, with complete false, so the failures
    // listed here are not listed a second time when its sync result arrives.
    switch (read.status) {
    case RecoveredFileReader::Status::Complete:
        break;
    case RecoveredFileReader::Status::Stopped:
        end(Ending::Stopped); // the file stays as far as it was written
        break;
    case RecoveredFileReader::Status::SinkStopped:
        break;
    case RecoveredFileReader::Status::ReadFailed:
        fileFailed(path, format("the read of its block %@ failed", read.failedBlock));
        // A failed read costs only this file as long as the device is still listed; otherwise the
        // whole save ends.
        if (!DeviceReads::isDeviceListed(request_.device.path))
            end(Ending::DeviceGone);
        break;
    case RecoveredFileReader::Status::ShortRead:
        fileFailed(path, format("the device ended within its block %@", read.failedBlock));
        break;
    }
    // Looking after each queued file lets a sync error such as ENOSPC end the save before many
    // more files are written.
    takeSyncResults();
}

void RecoveredTreeSaver::takeSyncResults()
{
    for (const FileSyncQueue::Result& synced : syncs_->takeResults()) {
        if (!synced.error) {
            // Adds 1 for a completely read file and 0 for a partial one, which was synced but is
            // not counted as saved.
            report_.filesSaved += synced.complete;
            continue;
        }
        if (synced.complete) // a file that failed before is listed already
            fileFailed(synced.path, "syncing it failed: " + because(synced.error));
        // Checked for partial files too, since a full or failing target matters whichever file
        // revealed it.
        endsTheSave(synced.error, synced.path);
    }
}

void RecoveredTreeSaver::handOver(int fd, const std::string& path)
{
    // A failed change of owner is only logged; the item stays in place and still counts as saved.
    const auto& owner = request_.settings.owner;
    if (owner && ::fchown(fd, owner->uid, owner->gid) != 0)
        SystemLog::log(format("Could not hand %@/%@ to user %@: %@", chosenPath_, path, owner->uid, because(errno)));
}

void RecoveredTreeSaver::fileFailed(const std::string& path, const std::string& reason)
{
    SystemLog::log(format("Could not save %@/%@ completely: %@", chosenPath_, path, reason));
    report_.failures.push_back({path, reason});
}

void RecoveredTreeSaver::filesBelowFailed(const NewDir* dir, const std::string& path, const std::string& reason)
{
    // Walks with its own list instead of recursion, so a deep tree cannot exhaust the call stack,
    // and seen stops a damaged tree from looping. The paths use mapped names without a candidate
    // number, because nothing was created below this folder.
    std::vector<std::pair<const NewDir*, std::string>> pending{{dir, path}};
    std::unordered_set<const NewDir*> seen{dir};
    while (!pending.empty()) {
        auto [folder, folderPath] = pending.back();
        pending.pop_back();
        if (folder->childrenCount == 0)
            continue;
        for (NewDir* child : NewDirStore::children(folder)) {
            if (!child->selected || !seen.insert(child).second)
                continue;
            std::string childPath = folderPath + "/" + mappedName(child);
            // Empty files are left out, as saveFile creates nothing for them either.
            if (child->fileType == kNewDirFile && child->fileSize != 0)
                fileFailed(childPath, reason);
            else if (child->fileType == kNewDirFolder)
                pending.emplace_back(child, childPath);
        }
    }
}

bool RecoveredTreeSaver::endsTheSave(int error, const std::string& path)
{
    // The listed errors concern the target as a whole, so later files would meet them too. Others,
    // such as EACCES, may concern one item and let the save go on.
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        report_.error = error;
        report_.errorPath = path;
        end(Ending::TargetFull);
        return true;
    case EIO:
    case EROFS:
    case ENODEV:
    case ENXIO:
    case ESTALE:
    case ENOTCONN:
        report_.error = error;
        report_.errorPath = path;
        end(Ending::TargetFailed);
        return true;
    default:
        return false;
    }
}

void RecoveredTreeSaver::end(Ending ending)
{
    // The first ending wins: a save stopped by request stays Stopped even if a later sync reports
    // a full target.
    if (ended_)
        return;
    ended_ = true;
    report_.ending = ending;
}

bool RecoveredTreeSaver::stopped()
{
    // Relaxed order is enough, as the flag alone is read and no other data depends on it.
    if (request_.abortSaving && request_.abortSaving->load(std::memory_order_relaxed))
        end(Ending::Stopped);
    return ended_;
}

std::u16string RecoveredTreeSaver::nameOf(const NewDir* dir) const
{
    if (request_.nameOf)
        return request_.nameOf(dir);
    return std::u16string(NewDirStore::fileNameView(dir));
}

std::string RecoveredTreeSaver::mappedName(const NewDir* dir) const
{
    // Files, folders and the paths of failed entries all get their names here, so they follow the
    // same rules.
    return SavedNames::mapped(nameOf(dir), request_.settings.names);
}
