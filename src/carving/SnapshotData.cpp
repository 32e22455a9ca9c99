/*
 * Writes a scan snapshot to a descriptor: first a head with the volume, the scan status and modes,
 * any partition lists, the extensions of the selected types and the numbers of blocks and files
 * already handled, then the records of the directory tree. The parts follow one another without
 * tags, so a reader depends on their order and on the count before each list. Archived objects are
 * framed; plain numbers are big-endian.
 */
#include "SnapshotData.h"

#include "ArchiveFraming.h"
#include "BTreeTableClassUInt32.h"
#include "ByteWriters.h"
#include "DescriptorWrites.h"
#include "RecoverySessionWriter.h"
#include "Sig.h"
#include "SigNode.h"
#include "Volume.h"


namespace {

void appendBE32(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t b[4];
    putBE32(b, v);
    out.insert(out.end(), b, b + 4);
}

void appendBE64(std::vector<uint8_t>& out, uint64_t v)
{
    uint8_t b[8];
    putBE64(b, v);
    out.insert(out.end(), b, b + 8);
}

void appendNumbers(std::vector<uint8_t>& out, const ArrayRef& numbers)
{
    // A null array is written like an empty one, as a count of 0. Two numbers take 4 + 2 * 8 = 20
    // bytes.
    const size_t count = numbers ? numbers->count() : 0;
    appendBE32(out, uint32_t(count));
    for (size_t i = 0; i < count; ++i)
        appendBE64(out, numbers->objectAtIndex(i).number().uint64Value());
}

} // namespace

bool SnapshotData::writeDataFile(int fd, const std::shared_ptr<Volume>& volume, const ScanState& state)
{
    std::vector<uint8_t> head;
    // The head is built in memory first, so a failure to archive any part of it leaves the
    // descriptor untouched.
    if (!volume || !volume->dirRoot || !appendHead(head, volume, state) || !DescriptorWrites::writeAll(fd, head))
        return false;
    uint64_t records = 0, leftOut = 0;
    std::string error;
    return RecoverySessionWriter::writeDir(volume->dirRoot, fd, false, {}, records, leftOut, error);
}

bool SnapshotData::storesPartitionList(const ScanState& state)
{
    // In raw search modes 4 and 5, choice 0 stores the partition list alone and choice 1 stores
    // both lists; other choices store neither.
    return (state.rawSearchMode == 4 || state.rawSearchMode == 5) &&
        (state.isPTListOrPTScanListChosen == 0 || state.isPTListOrPTScanListChosen == 1);
}

bool SnapshotData::storesFoundVolumeList(const ScanState& state)
{
    return (state.rawSearchMode == 4 || state.rawSearchMode == 5) && state.isPTListOrPTScanListChosen == 1;
}

bool SnapshotData::appendHead(std::vector<uint8_t>& out, const std::shared_ptr<Volume>& volume, const ScanState& state)
{
    std::vector<uint8_t> head;
    bool ok = ArchiveFraming::appendFramedArchive(head, Value(volume)) &&
        ArchiveFraming::appendFramedArchive(head, Value(state.mainScanStatus));
    // These numbers come before the lists because the last two decide which lists follow.
    appendBE32(head, uint32_t(state.treeScanMode));
    appendBE32(head, uint32_t(state.scanMode));
    appendBE32(head, uint32_t(state.rawSearchMode));
    appendBE32(head, uint32_t(state.isPTListOrPTScanListChosen));
    // A list that the modes call for is written even when null, as an empty array, so the layout
    // depends on the modes alone.
    auto listOrEmpty = [](const ArrayRef& list) { return Value(list ? list : Array::make()); };
    if (storesPartitionList(state))
        ok = ok && ArchiveFraming::appendFramedArchive(head, listOrEmpty(state.partitionListDictArray));
    if (storesFoundVolumeList(state))
        ok = ok && ArchiveFraming::appendFramedArchive(head, listOrEmpty(state.partitionScanListDictArray));

    std::vector<std::string> extensions;
    if (volume->sigArray)
        for (const Value& v : volume->sigArray->items())
            if (auto node = v.objectAs<SigNode>(); node && node->sig())
                extensions.push_back(node->sig()->extension());
    // Counted after the filtering: entries without a Sig are skipped, and the size of sigArray
    // could promise more extensions than follow.
    appendBE32(head, uint32_t(extensions.size()));
    for (const std::string& extension : extensions)
        ok = ok && ArchiveFraming::appendFramedArchive(head, Value(extension));

    // The count stands before the keys but is known only after the walk, so the keys are gathered
    // in a buffer of their own.
    std::vector<uint8_t> keys;
    uint64_t keyCount = 0;
    if (volume->btreeFirstFileBlock && !volume->btreeFirstFileBlock->empty())
        keyCount = enumerateBTreeUInt32StartNode(volume->btreeFirstFileBlock->root(), keys);
    appendBE64(head, keyCount);
    head.insert(head.end(), keys.begin(), keys.end());
    appendNumbers(head, volume->mp3DoneArray);
    appendNumbers(head, volume->mpgDoneArray);
    // After a failure the steps above go on filling head, but it is dropped here and out stays
    // unchanged.
    if (!ok)
        return false;
    out.insert(out.end(), head.begin(), head.end());
    return true;
}

uint64_t SnapshotData::enumerateBTreeUInt32StartNode(const NodeTypeUInt32* node, std::vector<uint8_t>& out)
{
    // Missing branches point to a shared nil node, which ends the recursion.
    if (node == NodeTypeUInt32::nil())
        return 0;
    uint64_t count = 0;
    for (int i = 0; i < node->count(); ++i) {
        const uint64_t key = node->key(i)->keyField();
        // A key with all bits set is neither written nor counted, so the count matches the bytes:
        // 8 for each key.
        if (key != ~uint64_t{0}) {
            appendBE64(out, key);
            ++count;
        }
    }
    // A node with n keys has n + 1 branches, hence the <=. A node's own keys go out before those
    // below it, so the output is not sorted: a root of 10 and 20 over leaves 5, 15 and 25 gives
    // 10, 20, 5, 15, 25.
    if (node->count() >= 0)
        for (int i = 0; i <= node->count(); ++i)
            count += enumerateBTreeUInt32StartNode(node->branch(i), out);
    return count;
}
