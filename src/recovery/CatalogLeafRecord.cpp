/*
 * Turns one record of a catalog leaf node into a folder or file value, or into nullopt at the
 * first check it fails. The checks go from the node inward: record count, offset table, key, name,
 * type and last the typed body, each step relying on the bounds set before it. A file record must
 * also have fork lengths that agree with its block counts and with the volume's bounds. Total mode
 * adds tests of the offset's place, the parent, the dates and the identifier.
 */
#include "CatalogLeafRecord.h"

#include "ByteReaders.h"
#include "CatalogName.h"
#include "Volume.h"

namespace {

constexpr size_t kDescriptorBytes = sizeof(BTNodeDescriptor_);
constexpr std::u16string_view kDesktopStore = u".DS_Store";

// A whole typed record inside the limit; in total mode also with its dates and identifier.
template <class T>
std::optional<T> wholeRecord(const BTNodeView& node, uint16_t index, size_t recordAt, size_t limit, bool total,
    std::optional<T> (BTNodeView::*read)(uint16_t) const, uint32_t T::*id)
{
    if (recordAt + sizeof(T) > limit)
        return std::nullopt;
    std::optional<T> record = (node.*read)(index);
    if (record && total && (!record->accessDate || !record->contentModDate || !record->createDate || !((*record).*id)))
        return std::nullopt;
    return record;
}

bool forkFits(const HFSPlusForkData_& fork, uint64_t blockBytes)
{
    // Rounds up by remainder, since adding blockBytes - 1 first could overflow on a huge damaged
    // length. With 4096-byte blocks, 8193 bytes need 2 + 1 = 3 blocks and an empty fork needs 0.
    // blockBytes must not be 0, which forkSizesFit sees to.
    uint64_t blocksNeeded = fork.logicalSize / blockBytes + (fork.logicalSize % blockBytes != 0);
    return blocksNeeded == fork.totalBlocks;
}

} // namespace

CatalogLeafRecord::Bounds CatalogLeafRecord::boundsOf(const Volume& v)
{
    const uint64_t bps = v.u32BytesInSector;
    // A block size of 0 or less becomes blockBytes 0, with which forkSizesFit refuses every file
    // record.
    return {v.sizeInSect * bps, v.blockSize > 0 ? uint64_t(v.blockSize) * bps : 0, v.u32BytesInSector};
}

bool CatalogLeafRecord::forkSizesFit(const HFSPlusCatalogFile_& file, const Bounds& bounds)
{
    if (bounds.blockBytes == 0)
        return false;
    const uint64_t data = file.dataFork.logicalSize;
    const uint64_t resource = file.resourceFork.logicalSize;
    // The first test keeps the subtraction from wrapping, where data + resource could overflow.
    // With volumeBytes 1000 and data 600, a resource fork of 399 passes and one of 400 fails.
    if (data >= bounds.volumeBytes || resource >= bounds.volumeBytes - data)
        return false;
    // A length within its blocks and a block count of the rounded-up length say the same.
    return forkFits(file.dataFork, bounds.blockBytes) && forkFits(file.resourceFork, bounds.blockBytes);
}

std::optional<CatalogLeafRecord> CatalogLeafRecord::read(const BTNodeView& node, uint16_t index, Mode mode,
    const Bounds& bounds)
{
    const bool total = mode == Mode::Total;
    std::optional<uint16_t> count = node.recordCount();
    if (!count || index >= *count)
        return std::nullopt;
    // Records end before the offset table, whose last entry is the free space's.
    const size_t tableBytes = 2 * (size_t(*count) + 1);
    // Without this a damaged count would make the subtraction below wrap. A 4096-byte node with 10
    // records has a 22-byte table, so its limit is 4074.
    if (node.size() < kDescriptorBytes + tableBytes)
        return std::nullopt;
    const size_t limit = node.size() - tableBytes;
    // Raw finds: only the offsets of the node's last sector are trusted.
    if (total && 2 * (size_t(index) + 1) > bounds.sectorBytes)
        return std::nullopt;
    std::optional<size_t> at = node.recordOffset(index);
    if (!at || *at + 2 > limit)
        return std::nullopt;
    const size_t r = *at;
    std::span<const uint8_t> bytes = node.recordBytes(index);
    const size_t keyLength = readBE16(bytes.data());
    if (r + 2 + keyLength > limit)
        return std::nullopt;
    // Key length 6 to 516 and a name of 1 to 255 units inside the key.
    std::optional<HFSPlusCatalogKey_> key = node.catalogKey(index);
    if (!key || key->nodeName.length == 0 || (total && key->parentID == 0))
        return std::nullopt;

    CatalogLeafRecord out;
    out.key = *key;
    out.name = CatalogName::units(key->nodeName);
    if (out.name == kDesktopStore)
        return std::nullopt;
    // The body follows the two length bytes and the key: a record at 14 with a 20-byte key has its
    // body at 36.
    const size_t recordAt = r + 2 + keyLength;
    if (recordAt + 2 > limit)
        return std::nullopt;
    const auto type = static_cast<int16_t>(readBE16(bytes.data() + 2 + keyLength));
    if ((type != kHFSPlusFolderRecord && type != kHFSPlusFileRecord) || key->parentID == kHFSRootParentID)
        return std::nullopt;

    if (type == kHFSPlusFolderRecord) {
        // The reader and the identifier go in as member pointers because the two record types name
        // them differently.
        auto folder = wholeRecord(node, index, recordAt, limit, total, &BTNodeView::catalogFolder,
            &HFSPlusCatalogFolder_::folderID);
        if (!folder)
            return std::nullopt;
        out.isFolder = true;
        out.folder = *folder;
        return out;
    }
    auto file = wholeRecord(node, index, recordAt, limit, total, &BTNodeView::catalogFile, &HFSPlusCatalogFile_::fileID);
    if (!file || !forkSizesFit(*file, bounds))
        return std::nullopt;
    out.file = *file;
    return out;
}
