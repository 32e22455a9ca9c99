/*
 * Rebuilds one tree node from its big-endian record. readRecord decodes the fixed header, copies
 * its fields with convertHPDir, then reads the name, a folder's path and the extent pairs in the
 * order they lie in the file. The header gives the length of each part, so a part left unread
 * would shift all that follow. A short read gives null and drops the half-filled node.
 */
#include "TreeRecordReader.h"

#include "BoundedFileReader.h"
#include "ByteReaders.h"
#include "Utf16.h"

#include <vector>

namespace {

// length big-endian units, or the fallback when there are none or too many; the units are
// read past in every case.
bool readUnits(BoundedFileReader& file, uint16_t length, std::u16string_view fallback, std::u16string& out,
    std::string& error)
{
    // Set before any return, so the paths for an empty and for an overlong text both leave the
    // fallback in place.
    out.assign(fallback);
    if (length == 0)
        return true;
    std::vector<uint8_t> bytes;
    if (!file.readBytes(size_t(length) * 2, bytes)) {
        error = file.error();
        return false;
    }
    // Tested only after the bytes are consumed: 300 units move the file on by 600 bytes, so the
    // next field still starts in the right place.
    if (length > TreeRecordReader::kMaxNameUnits)
        return true;
    out.resize(length);
    for (size_t i = 0; i < length; ++i)
        out[i] = static_cast<char16_t>(readBE16(bytes.data() + 2 * i));
    return true;
}

} // namespace

// childrenArrayCount and the two stored addresses are not copied, because the new node has no
// parent or children linked yet.
void TreeRecordReader::convertHPDir(const HFSPlusDir& h, NewDir* dir)
{
    dir->fileSize = h.fileSize;
    dir->blocksStartsAtSector = h.blocksStartsAtSector;
    dir->createDate = h.createDate;
    dir->modDate = h.modDate;
    dir->parentID = h.parentID;
    dir->fileID = h.fileID;
    dir->fileCount = h.fileCount;
    // The whole field: blocks of 256 sectors and more must not wrap to 0.
    dir->sectorsPerBlock = h.sectorsPerBlock;
    dir->childrenCount = h.childrenCount;
    dir->fileType = h.fileType;
    dir->selected = h.selected;
    dir->isFATEntry = h.isFATEntry;
    dir->complete = h.complete;
    dir->deleted = h.deleted;
}

NewDirStore::OwnedTree TreeRecordReader::readRecord(BoundedFileReader& file, HFSPlusDir& header, std::string& error)
{
    uint8_t bytes[HFSPlusDir::kSize];
    if (!file.read(bytes, sizeof bytes)) {
        error = file.error();
        return nullptr;
    }
    header = HFSPlusDir::decode(bytes);
    NewDirStore::OwnedTree dir(new NewDir{});
    convertHPDir(header, dir.get());
    std::u16string units;
    if (!readUnits(file, header.fileNameLength, u"Untitled", units, error))
        return nullptr;
    NewDirStore::setFileName(std::u16string_view(units), dir.get());
    if (header.fileType == kNewDirFolder) {
        if (!readUnits(file, header.pathNameLength, header.pathNameLength ? u"Untitled" : u"1", units, error))
            return nullptr;
        NewDirStore::setPathName(std::u16string_view(units), dir.get());
    }
    // A pair takes 8 bytes. The product is made in 64 bits, as 0x20000000 pairs would wrap to 0 in
    // 32.
    if (uint64_t(header.dataExtCount) * 8 > file.bytesLeft()) {
        error = "the record of \"" + Utf16::toUtf8(units) + "\" announces more extents than the file holds";
        return nullptr;
    }
    for (uint32_t i = 0; i < header.dataExtCount; ++i) {
        uint32_t start = 0;
        uint32_t count = 0;
        if (!file.readBE32(start) || !file.readBE32(count)) {
            error = file.error();
            return nullptr;
        }
        NewDirStore::addDataExtStartBlock(start, count, dir.get());
    }
    return dir;
}
