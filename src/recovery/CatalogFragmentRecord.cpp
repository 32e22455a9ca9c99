/*
 * Judges one record of a possibly damaged catalog node, working inwards from the offset table
 * through the key and name to the record body. Each part is checked to lie before the offset table
 * ahead of its use. Both public entry points share the private read, whose journal flag changes
 * only how some failures are answered.
 */
#include "CatalogFragmentRecord.h"

#include "ByteReaders.h"
#include "CatalogName.h"

#include <string_view>

namespace {

using Verdict = CatalogFragmentRecord::Verdict;

constexpr size_t kDescriptorBytes = sizeof(BTNodeDescriptor_);
constexpr size_t kMinimumKeyLength = 6;
constexpr size_t kMaximumKeyLength = 516;
constexpr std::u16string_view kDesktopStore = u".DS_Store";

// A stale node keeps its dates: a record without them is not a record of this node.
template <class T>
bool dated(const T& record, uint32_t id)
{
    return record.accessDate && record.contentModDate && record.createDate && id;
}

} // namespace

Verdict CatalogFragmentRecord::read(const BTNodeView& node, uint16_t index, const CatalogLeafRecord::Bounds& bounds,
    CatalogLeafRecord& out)
{
    return read(node, index, bounds, false, out);
}

Verdict CatalogFragmentRecord::readJournalCopy(const BTNodeView& node, uint16_t index,
    const CatalogLeafRecord::Bounds& bounds, CatalogLeafRecord& out)
{
    CatalogLeafRecord::Bounds unbounded = bounds;
    // With the largest possible volume size the fork check has no volume limit to hold a file to.
    unbounded.volumeBytes = UINT64_MAX;
    return read(node, index, unbounded, true, out);
}

Verdict CatalogFragmentRecord::read(const BTNodeView& node, uint16_t index, const CatalogLeafRecord::Bounds& bounds,
    bool journal, CatalogLeafRecord& out)
{
    std::optional<uint16_t> count = node.recordCount();
    // The descriptor and count + 1 offsets must fit, which also keeps the limit below from
    // wrapping. For 4096 bytes and 10 records the table takes 22 bytes from 4074, so the limit is
    // 4073.
    if (!count || index >= *count || node.size() < kDescriptorBytes + 2 * (size_t(*count) + 1))
        return Verdict::End;
    // The last byte before the offset table, whose last entry is the free space's.
    const size_t limit = node.size() - 3 - 2 * size_t(*count);
    // The entry for index ends 2 * (index + 1) bytes from the node's end, so with 512-byte sectors
    // indexes 0 to 255 lie in the last sector and 256 ends the node.
    if (2 * (size_t(index) + 1) > bounds.sectorBytes)
        return Verdict::End;
    std::optional<size_t> at = node.recordOffset(index);
    if (!at || *at + 2 > limit)
        return Verdict::End;
    const size_t r = *at;
    std::span<const uint8_t> bytes = node.recordBytes(index);
    const size_t keyLength = readBE16(bytes.data());
    if (keyLength < kMinimumKeyLength || keyLength > kMaximumKeyLength)
        return journal ? Verdict::End : Verdict::Next;
    if (r + 2 + keyLength > limit || readBE32(bytes.data() + 2) == 0)
        return Verdict::End;
    const size_t nameLength = readBE16(bytes.data() + 6);
    // Thread records have an empty name in their key, so they are passed over here.
    if (nameLength == 0)
        return Verdict::Next;
    if (nameLength > 255)
        return journal ? Verdict::End : Verdict::Next;
    // The name must lie inside the key.
    std::optional<HFSPlusCatalogKey_> key = node.catalogKey(index);
    if (!key)
        return Verdict::Next;
    // The two type bytes follow the key's length field and its keyLength bytes, so this must hold
    // before the type is read.
    if (r + keyLength + 4 > limit)
        return Verdict::End;

    // Filled before the remaining checks, so out means something only when the verdict is Take.
    out = CatalogLeafRecord{};
    out.key = *key;
    out.name = CatalogName::units(key->nodeName);
    if (out.name.empty() || out.name == kDesktopStore)
        return Verdict::Next;
    const auto type = static_cast<int16_t>(readBE16(bytes.data() + 2 + keyLength));
    // Parent kHFSRootParentID belongs to the volume's root folder, which is not taken as a found
    // entry.
    if ((type != kHFSPlusFolderRecord && type != kHFSPlusFileRecord) || key->parentID == kHFSRootParentID)
        return Verdict::Next;

    if (type == kHFSPlusFolderRecord) {
        if (r + keyLength + 2 + sizeof(HFSPlusCatalogFolder_) > limit)
            return Verdict::End;
        std::optional<HFSPlusCatalogFolder_> folder = node.catalogFolder(index);
        // An undated folder ends the node in both modes; the journal's leniency below covers files
        // only.
        if (!folder || !dated(*folder, folder->folderID))
            return Verdict::End;
        out.isFolder = true;
        out.folder = *folder;
        return Verdict::Take;
    }
    if (r + keyLength + 2 + sizeof(HFSPlusCatalogFile_) > limit)
        return Verdict::End;
    std::optional<HFSPlusCatalogFile_> file = node.catalogFile(index);
    if (!file)
        return Verdict::End;
    // A journal copy's file without a date is passed over; one without an identifier ends it.
    if (journal && file->fileID && !dated(*file, file->fileID))
        return Verdict::Next;
    if (!dated(*file, file->fileID))
        return Verdict::End;
    // Fork sizes that do not fit spoil this file alone, so the node goes on.
    if (!CatalogLeafRecord::forkSizesFit(*file, bounds))
        return Verdict::Next;
    out.file = *file;
    return Verdict::Take;
}
