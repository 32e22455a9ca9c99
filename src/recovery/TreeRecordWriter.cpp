/*
 * Turns a tree node into its byte record and appends it to a descriptor. writeDir asks fitsRecord
 * first, lets recordOf build the whole record in memory and hands it to a single writeAll.
 * recordOf takes the counts from the header that convertNDir fills and writes exactly that many
 * units and pairs, so the node must not change in between.
 */
#include "TreeRecordWriter.h"

#include "ByteWriters.h"
#include "FileWrites.h"
#include "Format.h"
#include "NewDirStore.h"
#include "SystemLog.h"
#include "Utf16.h"

#include <cstring>

namespace {

// The shorter of list and count wins: five extents with a count of 3 give 3, two extents with a
// count of 3 give 2.
uint32_t extentsToWrite(const NewDir* dir)
{
    uint32_t n = 0;
    for (const ExtP* e = dir->dataExtList; e && n < dir->dataExtCount; e = e->next)
        ++n;
    return n;
}

void appendUnitsBigEndian(std::vector<uint8_t>& out, const char16_t* units, size_t count)
{
    // Kept as an offset, because resize may move the buffer.
    size_t at = out.size();
    out.resize(at + 2 * count);
    for (size_t i = 0; i < count; ++i)
        putBE16(out.data() + at + 2 * i, units[i]);
}

} // namespace

void TreeRecordWriter::convertNDir(const NewDir* dir, HFSPlusDir& header)
{
    header = HFSPlusDir{};
    header.fileSize = dir->fileSize;
    header.blocksStartsAtSector = dir->blocksStartsAtSector;
    header.createDate = dir->createDate;
    header.modDate = dir->modDate;
    header.parentID = dir->parentID;
    header.fileID = dir->fileID;
    header.fileCount = dir->fileCount;
    header.sectorsPerBlock = dir->sectorsPerBlock;
    header.childrenCount = dir->childrenCount;
    header.childrenArrayCount = dir->childrenArrayCount;
    header.dataExtCount = extentsToWrite(dir);
    // A missing buffer is announced as length 0, so recordOf never reads through its null pointer.
    header.fileNameLength = dir->fileNameChars ? dir->fileNameLength : 0;
    // Set for files too, although recordOf writes the path of folders only; the reader goes by the
    // file type in the same way.
    header.pathNameLength = dir->pathNameChars ? dir->pathNameLength : 0;
    header.fileType = dir->fileType;
    header.selected = dir->selected;
    header.isFATEntry = dir->isFATEntry;
    header.complete = dir->complete;
    header.deleted = dir->deleted;
    header.dirAddress = reinterpret_cast<uintptr_t>(dir);
    header.parentDirAddress = reinterpret_cast<uintptr_t>(dir->pndirPointer);
}

std::vector<uint8_t> TreeRecordWriter::recordOf(const NewDir* dir)
{
    HFSPlusDir header;
    convertNDir(dir, header);
    std::vector<uint8_t> out(HFSPlusDir::kSize);
    header.encode(out.data());
    // Names and paths come from the node's own buffers, whatever their length.
    appendUnitsBigEndian(out, dir->fileNameChars, header.fileNameLength);
    if (dir->fileType == kNewDirFolder)
        appendUnitsBigEndian(out, dir->pathNameChars, header.pathNameLength);
    uint32_t n = 0;
    for (const ExtP* e = dir->dataExtList; e && n < header.dataExtCount; e = e->next, ++n) {
        size_t at = out.size();
        out.resize(at + 8);
        // The cast loses nothing once fitsRecord has passed; recordOf itself does not check.
        putBE32(out.data() + at, uint32_t(e->startBlock));
        putBE32(out.data() + at + 4, e->blockCount);
    }
    return out;
}

bool TreeRecordWriter::fitsRecord(const NewDir* dir)
{
    uint32_t n = 0;
    // Looks at the same extents that extentsToWrite counts, so one beyond the node's count does
    // not keep it out.
    for (const ExtP* e = dir->dataExtList; e && n < dir->dataExtCount; e = e->next, ++n)
        if (e->startBlock > UINT32_MAX)
            return false;
    return true;
}

bool TreeRecordWriter::writeDir(const NewDir* dir, int fd)
{
    if (!fitsRecord(dir)) {
        SystemLog::log(format("Left \"%@\" out of a tree record: its extents lie past 2^32 blocks",
            Utf16::toUtf8(NewDirStore::fileNameView(dir))));
        return false;
    }
    std::vector<uint8_t> record = recordOf(dir);
    int error = 0;
    if (FileWrites::writeAll(fd, record, error))
        return true;
    if (!failureReported_) {
        failureReported_ = true;
        SystemLog::log(format("Could not write a tree record: %s", std::strerror(error)));
    }
    return false;
}

void TreeRecordWriter::convertHostUniCharArrayToBig(char16_t* buffer, int count)
{
    if (count <= 0)
        return;
    for (int i = 0; i < count; ++i) {
        // Going through bytes gives the same result on any host: 0x0041 becomes 00 41 in memory.
        uint8_t bytes[2];
        putBE16(bytes, buffer[i]);
        std::memcpy(&buffer[i], bytes, 2);
    }
}
