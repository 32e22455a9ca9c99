#pragma once

#include "BTHeaderRecord.h"
#include "BTNodeDescriptor_.h"
#include "HFSPlusCatalogFile_.h"
#include "HFSPlusCatalogFolder_.h"
#include "HFSPlusCatalogKey_.h"
#include "HFSPlusCatalogThread_.h"
#include "HFSPlusExtentKey_.h"
#include "HFSPlusExtentDescriptor_.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Bounded reading of one B-tree node held in a buffer (disk order; docs/formats/hfsplus.md). The record count, each
// record offset and each key length are checked against the node before a record is read:
// the offset table must fit after the descriptor, an offset must lie between the
// descriptor and the table, and a key and what follows it must end before the table.
// Every structure is returned as a converted copy; the buffer is never changed. Whatever
// fails a check reads as nullopt (or an empty span), never as bytes outside the node.
class BTNodeView {
public:
    explicit BTNodeView(std::span<const uint8_t> node) : node_(node) {}

    size_t size() const { return node_.size(); }
    // All zero when the buffer is shorter than a descriptor.
    BTNodeDescriptor_ descriptor() const;
    // bLink 0, kind header, height 0 and three records.
    bool isHeaderNode() const;
    // The header node's record at byte 14; nullopt when the node is too short for it.
    std::optional<BTHeaderRecord> headerRecord() const;

    // numRecords, when an offset table of that many entries fits after the descriptor.
    std::optional<uint16_t> recordCount() const;
    std::optional<size_t> recordOffset(uint16_t index) const;
    // From the record's offset up to the offset table; empty when the offset is unusable.
    std::span<const uint8_t> recordBytes(uint16_t index) const;

    // Catalog trees. A key needs a keyLength of 6 to 516 and a name of at most 255 units
    // that lies inside it.
    std::optional<HFSPlusCatalogKey_> catalogKey(uint16_t index) const;
    // The bytes after the key, up to the offset table.
    std::span<const uint8_t> catalogRecordData(uint16_t index) const;
    std::optional<int16_t> catalogRecordType(uint16_t index) const;
    // Each of these needs its record type and its whole record inside the node.
    std::optional<HFSPlusCatalogFolder_> catalogFolder(uint16_t index) const;
    std::optional<HFSPlusCatalogFile_> catalogFile(uint16_t index) const;
    // A folder or file thread; its name must end inside the node.
    std::optional<HFSPlusCatalogThread_> catalogThread(uint16_t index) const;
    // An index record's child node number, after the key.
    std::optional<uint32_t> catalogIndexChild(uint16_t index) const;

    // Extents-overflow trees: a 12-byte key, then the extent record (leaf) or the child
    // node number (index).
    std::optional<HFSPlusExtentKey_> extentKey(uint16_t index) const;
    // The leaf record's extents, converted into into; false (into untouched) when the
    // record is too short.
    bool extentRecord(uint16_t index, HFSPlusExtentRecord_& into) const;
    std::optional<uint32_t> extentIndexChild(uint16_t index) const;

private:
    std::span<const uint8_t> node_;
};
