/*
 * Saves a session by streaming it into a temporary file and renaming that once it is whole.
 * saveScanInfo builds the unfinished header and the scan information in memory, writes them out,
 * and lets writeDir add the tree's records at the descriptor's position; the finished header then
 * goes over the first bytes. The tree is walked with an explicit stack, and childAt and storable
 * serve both the counting and the writing of children, so that each stored count matches the
 * records behind it. Errors from all steps end in one cleanup.
 */
#include "RecoverySessionWriter.h"

#include "ArchiveFraming.h"
#include "ByteWriters.h"
#include "FileWrites.h"
#include "Format.h"
#include "LogText.h"
#include "NewDirViewStore.h"
#include "SystemLog.h"
#include "TreeRecordWriter.h"
#include "Volume.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Buffered writes at the descriptor's position, every one checked; the first failure is kept.
class Sink {
public:
    // The room beyond kFlushAt lets a record cross the threshold without the buffer being moved,
    // as long as it is no longer than 4096 bytes.
    explicit Sink(int fd) : fd_(fd) { buffer_.reserve(kFlushAt + 4096); }

    void append(const std::vector<uint8_t>& bytes)
    {
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
        if (buffer_.size() >= kFlushAt)
            flush();
    }
    bool flush()
    {
        // After a failure nothing more is written, yet the buffer is still emptied, so later
        // appends do not pile up in memory.
        if (error_ == 0)
            FileWrites::writeAll(fd_, buffer_, error_);
        buffer_.clear();
        return error_ == 0;
    }
    int error() const { return error_; }

private:
    static constexpr size_t kFlushAt = 1 << 20;
    int fd_;
    int error_ = 0;
    std::vector<uint8_t> buffer_;
};

void appendBE32(std::vector<uint8_t>& out, uint32_t v)
{
    out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

std::string errorText(const char* what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}

// The child at index of dir, from its direct array while it has one, else walking its list
// from the element after the previous child (next).
NewDir* childAt(const NewDir* dir, uint32_t index, bool forViewingTree, NewDirP*& next)
{
    // The direct array can be read at any index. The list works only when one walk asks for 0, 1,
    // 2 and so on with the same next; a list that ends early gives null from there on.
    if (forViewingTree && dir->childrenDirectArray)
        return dir->childrenDirectArray[index];
    NewDirP* element = index == 0 ? dir->childrenList : next;
    next = element ? element->next : nullptr;
    return element ? element->dir : nullptr;
}

// The node and every node below it, counted through the lists.
uint64_t entriesOf(const NewDir* dir)
{
    uint64_t n = 0;
    // The order of visits does not matter for a count, so children are simply pushed and popped
    // from the end.
    std::vector<const NewDir*> stack{dir};
    while (!stack.empty()) {
        const NewDir* d = stack.back();
        stack.pop_back();
        ++n;
        for (NewDir* child : NewDirStore::children(d))
            if (child)
                stack.push_back(child);
    }
    return n;
}

// Whether a child at this depth can be stored.
bool storable(const NewDir* child, uint32_t depth)
{
    // The null test comes first because fitsRecord is given the child itself.
    return child && depth <= RecoverySessionFile::kMaxTreeDepth && TreeRecordWriter::fitsRecord(child);
}

// The temporary file beside the chosen name: created anew, never one that is there.
int createTemporary(int folder, std::string& name)
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char text[40];
        std::snprintf(text, sizeof text, ".vyn-session-%08x.tmp", static_cast<unsigned>(random()));
        // O_EXCL makes the open fail with EEXIST when the name is taken, and another random name
        // is tried; any other error would not go away with a new name, so it ends the attempts.
        int fd = openat(folder, text, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            name = text;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    // The caller builds its message from errno, so running out of attempts is reported as a name
    // already taken.
    errno = EEXIST;
    return -1;
}

bool syncFile(int fd, std::string& error)
{
    while (fsync(fd) != 0) {
        if (errno == EINTR)
            continue;
        error = errorText("the file could not be written to the disk", errno);
        return false;
    }
    return true;
}

} // namespace

bool RecoverySessionWriter::appendScanInfo(std::vector<uint8_t>& out, const std::shared_ptr<Volume>& volume,
    const RecoverySessionFile::ScanState& state)
{
    if (!ArchiveFraming::appendFramedArchive(out, Value(volume)))
        return false;
    // A mode of -1 goes out as 0xFFFFFFFF, which the reader turns back into -1.
    appendBE32(out, static_cast<uint32_t>(state.scanMode));
    appendBE32(out, static_cast<uint32_t>(state.rawSearchMode));
    appendBE32(out, static_cast<uint32_t>(state.isPTListOrPTScanListChosen));
    // A list that the modes call for is written even when there is none, as an empty array,
    // because the reader expects an archive at that place.
    auto list = [](const ArrayRef& array) { return Value(array ? array : Array::make()); };
    if (RecoverySessionFile::storesPartitionList(state.rawSearchMode, state.isPTListOrPTScanListChosen)
        && !ArchiveFraming::appendFramedArchive(out, list(state.partitionListDictArray)))
        return false;
    if (RecoverySessionFile::storesFoundVolumeList(state.rawSearchMode, state.isPTListOrPTScanListChosen)
        && !ArchiveFraming::appendFramedArchive(out, list(state.partitionScanListDictArray)))
        return false;
    const size_t sectorsSize = size_t(RecoverySessionFile::kFirstSectors) * volume->u32BytesInSector;
    // The reader takes the length from the volume's sector size, so sectors of another size are
    // left out and the flag is 0. With 512-byte sectors only exactly 2560 bytes are stored.
    const bool sectors = state.first5Sectors && sectorsSize != 0 && state.first5Sectors->size() == sectorsSize;
    appendBE32(out, sectors ? 1 : 0);
    if (sectors)
        out.insert(out.end(), state.first5Sectors->begin(), state.first5Sectors->end());
    return true;
}

bool RecoverySessionWriter::writeDir(const NewDir* dir, int fileDesc, bool forViewingTree, const Hooks& hooks,
    uint64_t& records, uint64_t& leftOut, std::string& error)
{
    // A folder whose record is written and whose children are under way: index is the next child
    // to visit, and next is the place in the list, which saves walking it from the start for each
    // child.
    struct Frame {
        const NewDir* dir;
        uint32_t depth;
        uint32_t index = 0;
        NewDirP* next = nullptr;
    };
    Sink sink(fileDesc);
    std::vector<Frame> stack;
    bool stopped = false;
    // The record of node with the number of its children that will follow it.
    auto write = [&](const NewDir* node, uint32_t depth) {
        HFSPlusDir header;
        TreeRecordWriter::convertNDir(node, header);
        uint32_t stored = 0;
        NewDirP* next = nullptr;
        // This pass has its own next, so it does not disturb the walk. It must apply the same
        // test, at the same depth, as the loop below.
        for (uint32_t i = 0; i < node->childrenArrayCount; ++i)
            if (storable(childAt(node, i, forViewingTree, next), depth + 1))
                ++stored;
        std::vector<uint8_t> record = TreeRecordWriter::recordOf(node);
        // Replaces the child count in the record with the number that will really follow: of 5
        // children with 1 that cannot be stored, the reader must be told 4, or it would take a
        // record from elsewhere in the tree as the fifth.
        putBE32(record.data() + 56, stored);
        sink.append(record);
        // A stop request is noticed only at every hundredth record.
        if (++records % 100 == 0) {
            if (hooks.recordsWritten)
                hooks.recordsWritten(records);
            stopped = hooks.stopRequested && hooks.stopRequested();
        }
        // A folder is visited even when none of its children can be stored, since the loop still
        // has to add them to leftOut.
        if (node->childrenArrayCount)
            stack.push_back({node, depth});
    };
    write(dir, 0);
    while (!stack.empty() && !stopped && sink.error() == 0) {
        Frame& top = stack.back();
        if (top.index >= top.dir->childrenArrayCount) {
            stack.pop_back();
            continue;
        }
        const NewDir* child = childAt(top.dir, top.index++, forViewingTree, top.next);
        const uint32_t depth = top.depth + 1;
        if (storable(child, depth))
            write(child, depth); // may grow the stack: top is not used after this
        else if (child)
            leftOut += entriesOf(child);
    }
    // Runs after a stop too, so a write failure is reported in preference to the stop.
    sink.flush();
    if (sink.error()) {
        error = errorText("writing the file failed", sink.error());
        return false;
    }
    if (stopped) {
        error = "the save was stopped";
        return false;
    }
    return true;
}

RecoverySessionWriter::Result RecoverySessionWriter::saveScanInfo(const std::string& path,
    const std::shared_ptr<Volume>& volume, const RecoverySessionFile::ScanState& state, const NewDir* root,
    const std::optional<Owner>& owner, const Hooks& hooks)
{
    Result result;
    const size_t slash = path.rfind('/');
    // "a/b" gives the folder "a", "/b" gives "/", and a bare "b" gives the current folder.
    const std::string folderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." || !volume || !root) {
        result.error = "there is no file name";
        return result;
    }
    // Creating, renaming and removing all go through this descriptor, so they act in the same
    // folder even if its path changes during the save.
    int folder = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        result.error = errorText("the folder could not be opened", errno);
        return result;
    }
    std::string temporary;
    int fd = createTemporary(folder, temporary);
    if (fd < 0) {
        result.error = errorText("the file could not be created", errno);
        close(folder);
        return result;
    }

    std::string& error = result.error;
    bool written = [&] {
        std::vector<uint8_t> head = RecoverySessionFile::header(false);
        if (!appendScanInfo(head, volume, state)) {
            error = "the scanned volume could not be archived";
            return false;
        }
        Sink sink(fd);
        sink.append(head);
        // writeDir writes through a Sink of its own at the same descriptor, so these bytes must be
        // out before it starts.
        if (!sink.flush()) {
            error = errorText("writing the file failed", sink.error());
            return false;
        }
        // The sync has to come before the finished header is written; otherwise a crash could
        // leave "Complete" on the disk ahead of the records it vouches for.
        if (!writeDir(root, fd, true, hooks, result.records, result.leftOut, error) || !syncFile(fd, error))
            return false;
        // Only a file written whole says so.
        std::vector<uint8_t> complete = RecoverySessionFile::header(true);
        int failure = 0;
        if (!FileWrites::writeAllAt(fd, complete, 0, failure)) {
            error = errorText("writing the file failed", failure);
            return false;
        }
        if (!syncFile(fd, error))
            return false;
        // A file system without owners (FAT) refuses; the file is the user's all the same.
        if (owner && fchown(fd, owner->uid, owner->gid) != 0)
            SystemLog::log(format("The session file %@ could not be given to user %@: %@", LogText::escaped(path),
                owner->uid, std::string(std::strerror(errno))));
        return true;
    }();
    // close stands first in the test so that it runs on every path; an error from an earlier step
    // is not overwritten.
    if (close(fd) != 0 && written) {
        error = errorText("closing the file failed", errno);
        written = false;
    }
    if (written && renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        error = errorText("the file could not be put in place", errno);
        written = false;
    }
    if (!written) {
        unlinkat(folder, temporary.c_str(), 0);
        close(folder);
        return result;
    }
    // Syncing the folder makes the rename itself last. The contents are already synced and in
    // place by now, so a failure is logged and the save still counts.
    if (fsync(folder) != 0)
        SystemLog::log(format("The folder of the session file %@ could not be synced: %@", LogText::escaped(path),
            std::string(std::strerror(errno))));
    close(folder);
    result.saved = true;
    return result;
}
