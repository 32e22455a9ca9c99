/*
 * Decodes the records of one B-tree node held in memory, checking each length against the node's
 * bytes before reading. Catalog access is layered: recordCount bounds the offset table,
 * recordOffset finds a record, recordBytes spans it, catalogKey measures its key, and
 * catalogRecordData gives what follows for the typed getters. A failure at one layer reaches the
 * caller as nullopt, an empty span or false. Structs come back as host-order copies, while
 * returned spans are raw big-endian views into the node and must not outlive its bytes.
 */
#include "BTNodeView.h"

#include "ByteReaders.h"
#include "HfsPlusConversions.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kDescriptorSize = sizeof(BTNodeDescriptor_);

// A zero-filled T with the first bytes of source (at most sizeof(T)).
template <class T>
T copyOf(std::span<const uint8_t> source, size_t count = sizeof(T))
{
    // The zero fill matters when count or source is shorter than T: the rest of a name array reads
    // as zeros, not as neighbouring record bytes.
    T value{};
    std::memcpy(&value, source.data(), std::min({count, sizeof(T), source.size()}));
    return value;
}

// A whole record of its type at the start of data, converted.
template <class T>
std::optional<T> typedRecord(std::span<const uint8_t> data, int16_t type, void (*convert)(T&))
{
    // The size test comes first, so an empty span from a failed key lookup ends here before the
    // type is read.
    if (data.size() < sizeof(T) || static_cast<int16_t>(readBE16(data.data())) != type)
        return std::nullopt;
    auto record = copyOf<T>(data);
    convert(record);
    return record;
}

} // namespace

BTNodeDescriptor_ BTNodeView::descriptor() const
{
    // The zeroed result has kind 0, which equals kBTIndexNode, so a caller must rule out a short
    // buffer by its size.
    if (node_.size() < kDescriptorSize)
        return {};
    auto desc = copyOf<BTNodeDescriptor_>(node_);
    HfsPlusConversions::convertBTNodeDesc(desc);
    return desc;
}

bool BTNodeView::isHeaderNode() const
{
    BTNodeDescriptor_ d = descriptor();
    return node_.size() >= kDescriptorSize && d.bLink == 0 && d.kind == kBTHeaderNode && d.height == 0
        && d.numRecords == 3;
}

// Reads at a fixed place without the offset table, so it also works while nodeSize is still
// unknown. The record getters count offsets back from the end of the span, which must therefore be
// exactly one node long.
std::optional<BTHeaderRecord> BTNodeView::headerRecord() const
{
    if (node_.size() < kDescriptorSize + sizeof(BTHeaderRecord))
        return std::nullopt;
    auto header = copyOf<BTHeaderRecord>(node_.subspan(kDescriptorSize));
    HfsPlusConversions::convertBTHdrRec(header);
    return header;
}

std::optional<uint16_t> BTNodeView::recordCount() const
{
    if (node_.size() < kDescriptorSize)
        return std::nullopt;
    uint16_t count = descriptor().numRecords;
    // Keeps the offset table from overlapping the descriptor, and the subtractions from
    // node_.size() in recordOffset and recordBytes from wrapping.
    if (kDescriptorSize + 2 * size_t(count) > node_.size())
        return std::nullopt;
    return count;
}

std::optional<size_t> BTNodeView::recordOffset(uint16_t index) const
{
    std::optional<uint16_t> count = recordCount();
    if (!count || index >= *count)
        return std::nullopt;
    size_t tableStart = node_.size() - 2 * size_t(*count);
    // With 4096 bytes and 3 records, tableStart is 4090; record 0 has its offset at 4094 and
    // record 2 at 4090.
    size_t offset = readBE16(node_.data() + node_.size() - 2 * (size_t(index) + 1));
    if (offset < kDescriptorSize || offset >= tableStart)
        return std::nullopt;
    return offset;
}

std::span<const uint8_t> BTNodeView::recordBytes(uint16_t index) const
{
    std::optional<size_t> offset = recordOffset(index);
    if (!offset)
        return {};
    size_t tableStart = node_.size() - 2 * size_t(*recordCount());
    // The span runs to the offset table, not to the next record, so later records may follow in
    // it; callers take the real length from the key or the record type.
    return node_.subspan(*offset, tableStart - *offset);
}

std::optional<HFSPlusCatalogKey_> BTNodeView::catalogKey(uint16_t index) const
{
    std::span<const uint8_t> bytes = recordBytes(index);
    if (bytes.size() < 2 + kHFSPlusCatalogKeyMinimumLength)
        return std::nullopt;
    size_t keyLength = readBE16(bytes.data());
    // keyLength does not count its own two bytes, hence the 2 added here and wherever the key is
    // skipped.
    if (keyLength < kHFSPlusCatalogKeyMinimumLength || keyLength > kHFSPlusCatalogKeyMaximumLength
        || 2 + keyLength > bytes.size())
        return std::nullopt;
    size_t nameLength = readBE16(bytes.data() + offsetof(HFSPlusCatalogKey_, nodeName));
    // The name must fit both the 255-unit array and the key: with the minimum of 6, a 3-unit name
    // needs a keyLength of at least 12.
    if (nameLength > 255 || kHFSPlusCatalogKeyMinimumLength + 2 * nameLength > keyLength)
        return std::nullopt;
    auto key = copyOf<HFSPlusCatalogKey_>(bytes, 2 + keyLength);
    if (!HfsPlusConversions::convertHPlusCatalogKey(key))
        return std::nullopt;
    return key;
}

std::span<const uint8_t> BTNodeView::catalogRecordData(uint16_t index) const
{
    std::optional<HFSPlusCatalogKey_> key = catalogKey(index);
    if (!key)
        return {};
    // catalogKey has already shown that 2 + keyLength lies within the record, so subspan stays in
    // range; the result may be empty.
    return recordBytes(index).subspan(2 + size_t(key->keyLength));
}

std::optional<int16_t> BTNodeView::catalogRecordType(uint16_t index) const
{
    std::span<const uint8_t> data = catalogRecordData(index);
    if (data.size() < 2)
        return std::nullopt;
    return static_cast<int16_t>(readBE16(data.data()));
}

std::optional<HFSPlusCatalogFolder_> BTNodeView::catalogFolder(uint16_t index) const
{
    return typedRecord<HFSPlusCatalogFolder_>(catalogRecordData(index), kHFSPlusFolderRecord,
        HfsPlusConversions::convertHPlusCatalogFolder);
}

std::optional<HFSPlusCatalogFile_> BTNodeView::catalogFile(uint16_t index) const
{
    return typedRecord<HFSPlusCatalogFile_>(catalogRecordData(index), kHFSPlusFileRecord,
        HfsPlusConversions::convertHPlusCatalogFile);
}

std::optional<HFSPlusCatalogThread_> BTNodeView::catalogThread(uint16_t index) const
{
    std::span<const uint8_t> data = catalogRecordData(index);
    constexpr size_t nameAt = offsetof(HFSPlusCatalogThread_, nodeName);
    if (data.size() < nameAt + 2)
        return std::nullopt;
    auto type = static_cast<int16_t>(readBE16(data.data()));
    if (type != kHFSPlusFolderThreadRecord && type != kHFSPlusFileThreadRecord)
        return std::nullopt;
    size_t nameLength = readBE16(data.data() + nameAt);
    // Thread records are stored only as long as their name, so typedRecord's full-size test would
    // reject them. A 5-unit name takes 8 + 2 + 10 = 20 bytes.
    size_t length = nameAt + 2 + 2 * nameLength;
    if (nameLength > 255 || length > data.size())
        return std::nullopt;
    auto thread = copyOf<HFSPlusCatalogThread_>(data, length);
    if (!HfsPlusConversions::convertHPlusCatalogThread(thread))
        return std::nullopt;
    return thread;
}

std::optional<uint32_t> BTNodeView::catalogIndexChild(uint16_t index) const
{
    std::span<const uint8_t> data = catalogRecordData(index);
    if (data.size() < 4)
        return std::nullopt;
    // The node's kind is not checked: only in an index node are these four bytes a child node
    // number.
    return readBE32(data.data());
}

std::optional<HFSPlusExtentKey_> BTNodeView::extentKey(uint16_t index) const
{
    std::span<const uint8_t> bytes = recordBytes(index);
    if (bytes.size() < sizeof(HFSPlusExtentKey_))
        return std::nullopt;
    auto key = copyOf<HFSPlusExtentKey_>(bytes);
    HfsPlusConversions::convertHPlusExtentKey(key);
    return key;
}

bool BTNodeView::extentRecord(uint16_t index, HFSPlusExtentRecord_& into) const
{
    std::span<const uint8_t> bytes = recordBytes(index);
    if (bytes.size() < sizeof(HFSPlusExtentKey_) + sizeof(HFSPlusExtentRecord_))
        return false;
    // Extent keys have a fixed size, so the data starts at a constant offset; into is left
    // untouched when the record is too short.
    std::memcpy(into, bytes.data() + sizeof(HFSPlusExtentKey_), sizeof(HFSPlusExtentRecord_));
    HfsPlusConversions::convertHPlusExtRec(into);
    return true;
}

std::optional<uint32_t> BTNodeView::extentIndexChild(uint16_t index) const
{
    std::span<const uint8_t> bytes = recordBytes(index);
    if (bytes.size() < sizeof(HFSPlusExtentKey_) + 4)
        return std::nullopt;
    return readBE32(bytes.data() + sizeof(HFSPlusExtentKey_));
}
