/*
 * Converts the record header between host-order fields and stored bytes, one field at a time at
 * fixed offsets, so that neither struct padding nor the host's byte order reaches the stored form.
 * Both directions use the same offset table: a field added to one must be added to the other with
 * the same offset, width and byte order. Decoding checks no value, so counts and lengths come back
 * exactly as stored.
 */
#include "HFSPlusDir.h"

#include "ByteReaders.h"
#include "ByteWriters.h"

#include <cstring>

// Offsets of the stored header; 8–23, 64–67 and 78–79 are reserved.
namespace {
// An offset plus the width of its field must not pass the next offset. The last field shows the
// fit: 88 plus eight bytes is 96, which is kSize.
enum Offset : size_t {
    kFileSize = 0,
    kBlocksStartsAtSector = 24,
    kCreateDate = 28,
    kModDate = 32,
    kParentID = 36,
    kFileID = 40,
    kFileCount = 44,
    kSectorsPerBlock = 48,
    kChildrenCount = 52,
    kChildrenArrayCount = 56,
    kDataExtCount = 60,
    kFileNameLength = 68,
    kPathNameLength = 70,
    kFileType = 72,
    kSelected = 74,
    kIsFATEntry = 75,
    kComplete = 76,
    kDeleted = 77,
    kDirAddress = 80,
    kParentDirAddress = 88,
};
} // namespace

void HFSPlusDir::encode(uint8_t* out) const
{
    // Must come before the fields are written: it is what makes the reserved ranges zero, whatever
    // the caller's buffer held.
    std::memset(out, 0, kSize);
    putBE64(out + kFileSize, fileSize);
    putBE32(out + kBlocksStartsAtSector, blocksStartsAtSector);
    putBE32(out + kCreateDate, createDate);
    putBE32(out + kModDate, modDate);
    putBE32(out + kParentID, parentID);
    putBE32(out + kFileID, fileID);
    putBE32(out + kFileCount, fileCount);
    putBE32(out + kSectorsPerBlock, sectorsPerBlock);
    putBE32(out + kChildrenCount, childrenCount);
    putBE32(out + kChildrenArrayCount, childrenArrayCount);
    putBE32(out + kDataExtCount, dataExtCount);
    putBE16(out + kFileNameLength, fileNameLength);
    putBE16(out + kPathNameLength, pathNameLength);
    putBE16(out + kFileType, fileType);
    out[kSelected] = selected;
    out[kIsFATEntry] = isFATEntry;
    out[kComplete] = complete;
    out[kDeleted] = deleted;
    // These two change byte order against the fields above, and decode() reads them the same way.
    // Altering one side alone would turn the identities round.
    putLE64(out + kDirAddress, dirAddress);
    putLE64(out + kParentDirAddress, parentDirAddress);
}

HFSPlusDir::Bytes HFSPlusDir::encode() const
{
    Bytes bytes;
    // The array is left uninitialised above because the pointer form fills all of its kSize bytes.
    encode(bytes.data());
    return bytes;
}

HFSPlusDir HFSPlusDir::decode(const uint8_t* in)
{
    HFSPlusDir h;
    h.fileSize = readBE64(in + kFileSize);
    h.blocksStartsAtSector = readBE32(in + kBlocksStartsAtSector);
    h.createDate = readBE32(in + kCreateDate);
    h.modDate = readBE32(in + kModDate);
    h.parentID = readBE32(in + kParentID);
    h.fileID = readBE32(in + kFileID);
    h.fileCount = readBE32(in + kFileCount);
    h.sectorsPerBlock = readBE32(in + kSectorsPerBlock);
    h.childrenCount = readBE32(in + kChildrenCount);
    h.childrenArrayCount = readBE32(in + kChildrenArrayCount);
    h.dataExtCount = readBE32(in + kDataExtCount);
    h.fileNameLength = readBE16(in + kFileNameLength);
    h.pathNameLength = readBE16(in + kPathNameLength);
    h.fileType = readBE16(in + kFileType);
    h.selected = in[kSelected];
    h.isFATEntry = in[kIsFATEntry];
    h.complete = in[kComplete];
    h.deleted = in[kDeleted];
    h.dirAddress = readLE64(in + kDirAddress);
    h.parentDirAddress = readLE64(in + kParentDirAddress);
    return h;
}
