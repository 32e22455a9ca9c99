/*
 * Reads a catalog node's raw bytes and hands each acceptable record to a callback. forEach settles
 * the bounds and takes the record count from the descriptor, then readRecord judges one index at a
 * time. The walk stops at the first End or when the callback returns false; Next only moves on.
 * The two rule makers differ in which defects end a node and in whether forks are held to a volume
 * size.
 */
#include "CatalogFragmentRecords.h"

#include "BTNodeDescriptor_.h"
#include "ByteReaders.h"
#include "CatalogName.h"
#include "HfsPlusConversions.h"

#include <cstring>
#include <optional>

namespace {

constexpr int64_t kFirstRecordOffset = sizeof(BTNodeDescriptor_);
// nodeName starts with its own length, so this is where the count of name units lies.
constexpr size_t kNameLengthAt = offsetof(HFSPlusCatalogKey_, nodeName);
constexpr std::u16string_view kDesktopStore = u".DS_Store";

enum class Verdict { Take, Next, End };

// Copied out first because a record need not be aligned for T, and so that the conversion leaves
// the node's bytes untouched.
template <class T>
T convertedCopy(const uint8_t* at, void (*convert)(T&))
{
    T value{};
    std::memcpy(&value, at, sizeof(T));
    convert(value);
    return value;
}

// One record: the checks in their order, every offset against the limit first.
Verdict readRecord(std::span<const uint8_t> node, uint16_t count, uint16_t index,
    const CatalogFragmentRecords::Rules& rules, CatalogLeafRecord& out)
{
    // Signed 64-bit arithmetic lets a nonsense count show itself: 65535 records in a 4096-byte
    // node give a limit of -126977, and the first offset check ends the node.
    const int64_t nodeBytes = int64_t(node.size());
    const int64_t limit = nodeBytes - 3 - 2 * int64_t(count);
    // Offsets are stored backwards from the node's end: in an 8192-byte node index 0 is at 8190
    // and index 1 at 8188. With 512-byte sectors index 255, at 7680, is the last one accepted.
    const int64_t entryAt = nodeBytes - 2 * int64_t(index) - 2;
    if (entryAt < nodeBytes - int64_t(rules.bounds.sectorBytes))
        return Verdict::End;
    const int64_t r = readBE16(node.data() + entryAt);
    if (r < kFirstRecordOffset || r + 2 > limit)
        return Verdict::End;
    const int64_t keyLength = readBE16(node.data() + r);
    if (keyLength < kHFSPlusCatalogKeyMinimumLength || keyLength > kHFSPlusCatalogKeyMaximumLength)
        return rules.badKeyLengthEnds ? Verdict::End : Verdict::Next;
    if (r + 2 + keyLength > limit || readBE32(node.data() + r + 2) == 0)
        return Verdict::End;
    // The key must hold its fixed 6 bytes and two for each name unit, so a 5-unit name needs a key
    // length of at least 16.
    const int64_t nameLength = readBE16(node.data() + r + kNameLengthAt);
    if (nameLength == 0)
        return Verdict::Next;
    if (nameLength > 255)
        return rules.longNameEnds ? Verdict::End : Verdict::Next;
    // A name that runs past its key would be read from whatever follows the key.
    if (int64_t(kHFSPlusCatalogKeyMinimumLength) + 2 * nameLength > keyLength)
        return Verdict::Next;
    if (r + keyLength + 4 > limit)
        return Verdict::End;
    // Only the key's own bytes are copied, so the name units beyond them stay zero. The length
    // check above keeps the copy within the structure.
    HFSPlusCatalogKey_ key{};
    std::memcpy(&key, node.data() + r, size_t(keyLength) + 2);
    HfsPlusConversions::convertHPlusCatalogKey(key);
    out.key = key;
    out.name = CatalogName::units(key.nodeName);
    if (out.name == kDesktopStore)
        return Verdict::Next;
    const int64_t recordAt = r + 2 + keyLength;
    const auto type = static_cast<int16_t>(readBE16(node.data() + recordAt));
    if ((type != kHFSPlusFolderRecord && type != kHFSPlusFileRecord) || key.parentID == kHFSRootParentID)
        return Verdict::Next;

    if (type == kHFSPlusFolderRecord) {
        if (recordAt + int64_t(sizeof(HFSPlusCatalogFolder_)) > limit)
            return Verdict::End;
        // out is reused from record to record, so isFolder is set in both branches. The structure
        // of the other kind may still hold an earlier record's values.
        out.isFolder = true;
        out.folder = convertedCopy(node.data() + recordAt, HfsPlusConversions::convertHPlusCatalogFolder);
        const HFSPlusCatalogFolder_& f = out.folder;
        if (!f.accessDate || !f.contentModDate || !f.createDate || !f.folderID)
            return Verdict::End;
        return Verdict::Take;
    }
    if (recordAt + int64_t(sizeof(HFSPlusCatalogFile_)) > limit)
        return Verdict::End;
    out.isFolder = false;
    out.file = convertedCopy(node.data() + recordAt, HfsPlusConversions::convertHPlusCatalogFile);
    const HFSPlusCatalogFile_& f = out.file;
    // Dates are tested before the identifier, so when undated files are passed over, one that also
    // lacks an identifier does not end the node.
    if (!f.accessDate || !f.contentModDate || !f.createDate)
        return rules.undatedFileEnds ? Verdict::End : Verdict::Next;
    if (!f.fileID)
        return Verdict::End;
    if (!CatalogLeafRecord::forkSizesFit(f, rules.bounds))
        return Verdict::Next;
    return Verdict::Take;
}

} // namespace

CatalogFragmentRecords::Rules CatalogFragmentRecords::journalRules(uint64_t blockBytes, uint32_t sectorBytes)
{
    Rules rules;
    rules.bounds.blockBytes = blockBytes;
    rules.bounds.sectorBytes = sectorBytes;
    return rules;
}

CatalogFragmentRecords::Rules CatalogFragmentRecords::advancedScanRules(uint64_t blockBytes, uint32_t sectorBytes,
    uint64_t volumeBytes)
{
    // Starts from the journal rules and changes what differs: bad key lengths and long names are
    // passed over, undated files end the node, and forks are held to the volume's size.
    Rules rules = journalRules(blockBytes, sectorBytes);
    rules.badKeyLengthEnds = false;
    rules.longNameEnds = false;
    rules.undatedFileEnds = true;
    rules.bounds.volumeBytes = volumeBytes;
    return rules;
}

void CatalogFragmentRecords::forEach(std::span<const uint8_t> node, const Rules& rules, const Take& take)
{
    // A node at least one sector long keeps the lowest offset entry that readRecord accepts inside
    // the buffer.
    if (rules.bounds.sectorBytes == 0 || node.size() < rules.bounds.sectorBytes || node.size() < sizeof(BTNodeDescriptor_))
        return;
    Rules checked = rules;
    // A volume size of zero means no limit, so it is replaced by the largest value before forks
    // are compared with it.
    if (checked.bounds.volumeBytes == 0)
        checked.bounds.volumeBytes = UINT64_MAX;
    const uint16_t count = readBE16(node.data() + offsetof(BTNodeDescriptor_, numRecords));
    // One record filled again for each: it is large, and the node may hold hundreds.
    CatalogLeafRecord record;
    for (uint16_t i = 0; i < count; ++i) {
        const Verdict verdict = readRecord(node, count, i, checked, record);
        // The record passed to take is overwritten by the next one, so a callback that needs it
        // longer must copy it.
        if (verdict == Verdict::End || (verdict == Verdict::Take && !take(record)))
            return;
    }
}
