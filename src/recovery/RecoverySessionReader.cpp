/*
 * Rebuilds a session from the bytes behind the header in one forward pass. openScanInfo sets the
 * order, because earlier parts say how to read later ones: the modes decide which lists follow,
 * and the volume's sector size gives the length of the stored sectors. It then reads the root's
 * record and lets readToDir hang the remaining records below it. The session being built is moved
 * into the result only at the end, so an early return carries just an error.
 */
#include "RecoverySessionReader.h"

#include "BTreeTableClassUInt64_NDIR.h"
#include "BoundedFileReader.h"
#include "KeyedUnarchiver.h"
#include "NewDirViewStore.h"
#include "TreeRecordReader.h"
#include "Volume.h"

#include <vector>

UnarchiveResult RecoverySessionReader::readArchive(BoundedFileReader& file, const std::vector<std::string>& onlyClasses)
{
    uint32_t length = 0;
    std::vector<uint8_t> bytes;
    if (!file.readBE32(length) || !file.readBytes(length, bytes))
        return {Value(), file.error()};
    return KeyedUnarchiver::unarchiveObjectWithData(bytes.data(), bytes.size(), onlyClasses);
}

ArrayRef RecoverySessionReader::readList(BoundedFileReader& file, const char* what, std::string& error)
{
    static const std::vector<std::string> plainRecords;
    UnarchiveResult read = readArchive(file, plainRecords);
    ArrayRef list = read.root.array();
    if (read.ok() && !list)
        read.error = "it is no array";
    // An error set above for a missing array makes ok() false, which keeps this loop off a null
    // list; in the same way the first bad element ends it.
    for (size_t i = 0; read.ok() && i < list->count(); ++i)
        if (!list->objectAtIndex(i).dict())
            read.error = "an element is no record";
    if (!read.ok()) {
        error = std::string("the ") + what + " could not be read: " + read.error;
        return nullptr;
    }
    return list;
}

namespace {

// A mode as stored; values past the known ones mean none.
int modeOf(uint32_t stored, uint32_t limit)
{
    // A mode of -1 is stored as 0xFFFFFFFF, which is past either limit and so comes back as -1.
    // With a limit of 6, a stored 5 stays 5 and a 6 becomes -1.
    return stored < limit ? static_cast<int>(stored) : -1;
}

} // namespace

bool RecoverySessionReader::readToDir(NewDir* parent, uint32_t count, BoundedFileReader& file,
    BTreeTableClassUInt64_NDIR* btree, uint64_t& records, const Hooks& hooks, std::string& error)
{
    // One open folder and the number of its child records still to be read; the vector of these
    // takes the place of recursion.
    struct Frame {
        NewDir* dir;
        uint32_t remaining;
    };
    std::vector<Frame> stack{{parent, count}};
    // Records announced and not read yet: each needs at least its header.
    uint64_t announced = count;
    // Compares the unread records of all open folders together with the room left, so an
    // impossible count is refused before any of its records is read.
    auto fits = [&] {
        if (announced <= file.bytesLeft() / HFSPlusDir::kSize)
            return true;
        error = "the saved tree announces more entries than the file holds";
        return false;
    };
    if (!fits())
        return false;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.remaining == 0) {
            stack.pop_back();
            continue;
        }
        --top.remaining;
        --announced;
        NewDir* folder = top.dir;
        HFSPlusDir header;
        NewDirStore::OwnedTree read = TreeRecordReader::readRecord(file, header, error);
        if (!read)
            return false;
        // The owning pointer gives the node up here, so it must be hung under folder at once to
        // stay part of the tree.
        NewDir* dir = read.release();
        dir->pndirPointer = folder;
        NewDirViewStore::addChild(dir, btree == nullptr, folder);
        if (btree && dir->fileType == kNewDirFolder)
            btree->insert(ItemTypeUInt64_NDIR(header.dirAddress, dir));
        // records belongs to the caller and runs on across the whole tree. openScanInfo starts it
        // at 1 for the root, so the first report comes after 49 records read here.
        if (++records % 50 == 0 && hooks.recordsRead)
            hooks.recordsRead(records);
        if (header.childrenArrayCount == 0)
            continue;
        // The stack holds the start folder and one frame per level below it.
        if (stack.size() > RecoverySessionFile::kMaxTreeDepth) {
            error = "the saved tree is nested deeper than " + std::to_string(RecoverySessionFile::kMaxTreeDepth)
                + " folders";
            return false;
        }
        // With 3 records announced, reading the first leaves 2; if that one has 4 children, 6 are
        // now awaited.
        announced += header.childrenArrayCount;
        if (!fits())
            return false;
        stack.push_back({dir, header.childrenArrayCount}); // top is not used after this
    }
    return true;
}

RecoverySessionReader::Result RecoverySessionReader::openScanInfo(int fd, const Hooks& hooks)
{
    Result result;
    std::string& error = result.error;
    BoundedFileReader file(fd);
    if (!file.ok() || !file.seek(RecoverySessionFile::kHeaderSize)) {
        error = "the file holds no session: " + file.error();
        return result;
    }
    Session session;
    static const std::vector<std::string> volumeOnly{"Volume"};
    UnarchiveResult volume = readArchive(file, volumeOnly);
    session.volume = volume.root.objectAs<Volume>();
    if (!volume.ok() || !session.volume) {
        error = "the scanned volume could not be read: " + (volume.ok() ? std::string("it is no volume") : volume.error);
        return result;
    }
    uint32_t modes[3];
    for (uint32_t& mode : modes)
        if (!file.readBE32(mode)) {
            error = "the modes of the scan could not be read: " + file.error();
            return result;
        }
    RecoverySessionFile::ScanState& state = session.state;
    state.scanMode = modeOf(modes[0], 6);
    state.rawSearchMode = modeOf(modes[1], 6);
    state.isPTListOrPTScanListChosen = modeOf(modes[2], 2);
    // These tests must match storesPartitionList and storesFoundVolumeList, which the writer goes
    // by; otherwise every later field would be read from the wrong place. A choice of 0 means one
    // list, 1 means both, and -1 none.
    if (state.rawSearchMode == 4 || state.rawSearchMode == 5) {
        if (state.isPTListOrPTScanListChosen == 0 || state.isPTListOrPTScanListChosen == 1) {
            state.partitionListDictArray = readList(file, "partition list", error);
            if (!state.partitionListDictArray)
                return result;
        }
        if (state.isPTListOrPTScanListChosen == 1) {
            state.partitionScanListDictArray = readList(file, "list of found volumes", error);
            if (!state.partitionScanListDictArray)
                return result;
        }
    }
    uint32_t sectorsFlag = 0;
    if (!file.readBE32(sectorsFlag)) {
        error = "the file ends before the disk's first sectors: " + file.error();
        return result;
    }
    if (sectorsFlag == 1) {
        std::vector<uint8_t> sectors;
        // The length is not stored but follows from the volume: 512 bytes in a sector make 5 * 512
        // = 2560 bytes.
        const size_t size = size_t(RecoverySessionFile::kFirstSectors) * session.volume->u32BytesInSector;
        if (size == 0 || !file.readBytes(size, sectors)) {
            error = "the disk's first sectors could not be read: "
                + (size == 0 ? std::string("the volume has no sector size") : file.error());
            return result;
        }
        state.first5Sectors = std::move(sectors);
    }

    HFSPlusDir& rootHeader = session.rootHeader;
    session.root = TreeRecordReader::readRecord(file, rootHeader, error);
    if (!session.root) {
        error = "the saved tree could not be read: " + error;
        return result;
    }
    if (hooks.treeStarted)
        hooks.treeStarted(rootHeader.childrenCount);
    uint64_t records = 1;
    // Without a folder index the children go into the direct arrays as well as the lists.
    if (!readToDir(session.root.get(), rootHeader.childrenArrayCount, file, nullptr, records, hooks, error)) {
        error = "the saved tree could not be read: " + error;
        return result;
    }
    result.session = std::move(session);
    return result;
}
