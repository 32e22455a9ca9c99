/*
 * Rebuilds a search's state from the data file in one forward pass. The fields carry no tags, so
 * each read depends on the ones before it having consumed exactly their own bytes, and the modes
 * decide which lists come next. The saved tree fills an index from directory address to folder,
 * and the records appended during the search are then hung into the tree through that index. A
 * failure up to the end of the saved tree refuses the file with an error, while an incomplete
 * appended record merely ends the reading.
 */
#include "SnapshotReader.h"

#include "ArchiveFraming.h"
#include "BTreeTableClassUInt32.h"
#include "BTreeTableClassUInt64_NDIR.h"
#include "BoundedFileReader.h"
#include "NewDirViewStore.h"
#include "RecoverySessionFile.h"
#include "RecoverySessionReader.h"
#include "TreeRecordReader.h"
#include "Volume.h"

namespace {

// Totals of the appended records alone; read adds them to the counts the Volume was archived with.
struct Counts {
    uint32_t files = 0;
    uint32_t folders = 0;
    uint32_t entries = 0;
    uint64_t data = 0;
    uint64_t dropped = 0;
};

// Folders nested no deeper than a saved tree may be, so that the paths the rebuild gives
// them stay short.
bool shallow(const NewDir* dir)
{
    // The count includes the folder itself and stops one past the limit, so even a very long
    // parent chain costs at most kMaxTreeDepth + 1 steps.
    uint32_t depth = 0;
    for (; dir && depth <= RecoverySessionFile::kMaxTreeDepth; dir = dir->pndirPointer)
        ++depth;
    return depth <= RecoverySessionFile::kMaxTreeDepth;
}

bool readBE64(BoundedFileReader& file, uint64_t& value)
{
    uint32_t high = 0, low = 0;
    if (!file.readBE32(high) || !file.readBE32(low))
        return false;
    value = uint64_t(high) << 32 | low;
    return true;
}

// A count of items of itemSize bytes each that the file still holds.
bool readCount(BoundedFileReader& file, bool wide, uint64_t itemSize, uint64_t& count, std::string& error,
    const char* what)
{
    uint32_t narrow = 0;
    // The width picks which reader runs: a wide count fills count directly, a narrow one goes
    // through a 32-bit variable and is copied below.
    if (wide ? !readBE64(file, count) : !file.readBE32(narrow)) {
        error = std::string("the file ends before the ") + what;
        return false;
    }
    if (!wide)
        count = narrow;
    // Dividing the bytes left avoids the overflow that count * itemSize could have. With 20 bytes
    // left and items of 8 bytes, 20 / 8 gives 2, so a count of 3 is refused before the caller
    // loops or allocates for it.
    if (count > file.bytesLeft() / itemSize) {
        error = std::string("the ") + what + " count " + std::to_string(count) + " runs past the end of the file";
        return false;
    }
    return true;
}

ArrayRef readNumbers(BoundedFileReader& file, std::string& error, const char* what)
{
    uint64_t count = 0;
    if (!readCount(file, false, 8, count, error, what))
        return nullptr;
    // An empty list is still an array, so the caller can tell a count of 0 from a failure, which
    // returns null.
    ArrayRef numbers = Array::make();
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t value = 0;
        readBE64(file, value);
        numbers->addObject(Value::unsignedInteger(value));
    }
    return numbers;
}

// The records the carving loops appended after the saved tree, until the file ends or one is
// cut short: each hangs under the folder of its parentDirAddress read so far, else it is
// dropped and not counted; attached folders join the index.
void readAppended(BoundedFileReader& file, BTreeTableClassUInt64_NDIR& folders, Counts& counts)
{
    while (file.bytesLeft() >= HFSPlusDir::kSize) {
        HFSPlusDir header;
        std::string error;
        NewDirStore::OwnedTree node = TreeRecordReader::readRecord(file, header, error);
        if (!node)
            return; // cut short by the crash: what came before stands
        // Only folders already read can be found, so a record that comes before its folder is
        // dropped. A dropped folder never joins the index, so records that name it as their parent
        // are dropped as well.
        ItemTypeUInt64_NDIR* parent = folders.retrieveKeyField(header.parentDirAddress);
        if (!parent || !parent->dir()) {
            ++counts.dropped;
            continue;
        }
        // Taken now because node is null after the release below.
        const bool folder = node->fileType == kNewDirFolder;
        // Nodes that are neither file nor folder are attached to the tree but add nothing to the
        // counts.
        if (node->fileType == kNewDirFile) {
            ++counts.files;
            ++counts.entries;
            counts.data += node->fileSize;
        } else if (folder) {
            ++counts.folders;
            ++counts.entries;
        }
        NewDir* dir = node.release();
        // The parent link must be set before shallow is called, since that walks upwards from dir
        // through these links.
        dir->pndirPointer = parent->dir();
        NewDirViewStore::addChild(dir, false, parent->dir());
        // A folder past the depth limit stays in the tree and in the counts but is not indexed, so
        // later records cannot be hung below it.
        if (folder && shallow(dir))
            folders.insert(ItemTypeUInt64_NDIR(header.dirAddress, dir));
    }
}

} // namespace

uint64_t SnapshotReader::positionOf(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 8)
        return 0;
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = value << 8 | bytes[size_t(i)];
    return value;
}

SnapshotReader::Result SnapshotReader::read(int dataFd)
{
    Result result;
    // An alias into result, so the helpers that take error write straight into what is returned.
    std::string& error = result.error;
    BoundedFileReader file(dataFd);
    if (!file.ok()) {
        error = "the data file cannot be read: " + file.error();
        return result;
    }
    Snapshot snapshot;
    static const std::vector<std::string> volumeOnly{"Volume"};
    UnarchiveResult volume = RecoverySessionReader::readArchive(file, volumeOnly);
    snapshot.volume = volume.root.objectAs<Volume>();
    if (!volume.ok() || !snapshot.volume) {
        error = "the scanned volume could not be read: " + (volume.ok() ? std::string("it is no volume") : volume.error);
        return result;
    }
    static const std::vector<std::string> noClasses;
    UnarchiveResult status = RecoverySessionReader::readArchive(file, noClasses);
    if (!status.ok() || !status.root.isString()) {
        error = "the scan status could not be read: " + (status.ok() ? std::string("it is no text") : status.error);
        return result;
    }
    SnapshotData::ScanState& state = snapshot.state;
    state.mainScanStatus = status.root.string();
    // All four modes are read before the first is interpreted, so a file that ends among them
    // leaves the state's modes at -1.
    uint32_t modes[4];
    for (uint32_t& mode : modes)
        if (!file.readBE32(mode)) {
            error = "the modes of the scan could not be read: " + file.error();
            return result;
        }
    state.treeScanMode = SnapshotData::treeScanModeOf(modes[0]);
    state.scanMode = SnapshotData::scanModeOf(modes[1]);
    // The raw search mode shares the range of the scan mode: 0 to 5 are kept, anything higher
    // becomes -1.
    state.rawSearchMode = SnapshotData::scanModeOf(modes[2]);
    state.isPTListOrPTScanListChosen = SnapshotData::isPTListOrPTScanListChosenOf(modes[3]);
    // Asked of the modes as corrected above, because they decide whether this list is present in
    // the file at all.
    if (SnapshotData::storesPartitionList(state) &&
        !(state.partitionListDictArray = RecoverySessionReader::readList(file, "partition list", error)))
        return result;
    if (SnapshotData::storesFoundVolumeList(state) &&
        !(state.partitionScanListDictArray = RecoverySessionReader::readList(file, "list of found volumes", error)))
        return result;

    uint64_t types = 0;
    // An archive takes at least its length field, so the count can be no more than the bytes left
    // divided by kLengthSize.
    if (!readCount(file, false, ArchiveFraming::kLengthSize, types, error, "file types"))
        return result;
    for (uint64_t i = 0; i < types; ++i) {
        UnarchiveResult extension = RecoverySessionReader::readArchive(file, noClasses);
        if (!extension.ok() || !extension.root.isString()) {
            error = "a file type's extension could not be read: " +
                (extension.ok() ? std::string("it is no text") : extension.error);
            return result;
        }
        snapshot.sigExtensions.push_back(extension.root.string());
    }

    uint64_t keys = 0;
    // This count is 64 bits wide, unlike the 32-bit counts of the other lists.
    if (!readCount(file, true, 8, keys, error, "first-file blocks"))
        return result;
    auto index = std::make_shared<BTreeTableClassUInt32>();
    for (uint64_t i = 0; i < keys; ++i) {
        uint64_t key = 0;
        readBE64(file, key);
        index->insert(ItemTypeUInt32(key));
    }
    snapshot.volume->setBtreeFirstFileBlock(index);
    ArrayRef mp3 = readNumbers(file, error, "MP3 list");
    // When the MP3 list fails, the MPEG list is not read, so one null test covers both and error
    // keeps the first message.
    ArrayRef mpg = mp3 ? readNumbers(file, error, "MPEG list") : nullptr;
    if (!mpg)
        return result;
    snapshot.volume->setMp3DoneArray(mp3);
    snapshot.volume->setMpgDoneArray(mpg);

    HFSPlusDir rootHeader;
    snapshot.root = TreeRecordReader::readRecord(file, rootHeader, error);
    if (!snapshot.root) {
        error = "the saved tree could not be read: " + error;
        return result;
    }
    // Holds plain pointers into the tree that snapshot.root owns. The root goes in first, so that
    // records whose parent is the root can find it.
    BTreeTableClassUInt64_NDIR folders;
    folders.insert(ItemTypeUInt64_NDIR(rootHeader.dirAddress, snapshot.root.get()));
    // Starts at 1 because the root's own record has been read already.
    uint64_t records = 1;
    if (!RecoverySessionReader::readToDir(snapshot.root.get(), rootHeader.childrenArrayCount, file, &folders, records,
            {}, error)) {
        error = "the saved tree could not be read: " + error;
        return result;
    }
    Counts counts;
    readAppended(file, folders, counts);
    Volume& v = *snapshot.volume;
    v.fileCount += counts.files;
    v.folderCount += counts.folders;
    v.entryCount += counts.entries;
    v.dataSize += counts.data;
    snapshot.dropped = counts.dropped;
    // Set only here, so on each earlier return the snapshot is empty and error says why.
    result.snapshot = std::move(snapshot);
    return result;
}
