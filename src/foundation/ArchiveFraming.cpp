#include "ArchiveFraming.h"

#include "ByteReaders.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

bool ArchiveFraming::appendFramedArchive(std::vector<uint8_t>& out, const Value& object)
{
    std::vector<uint8_t> archive = KeyedArchiver::archivedDataWithRootObject(object);
    if (archive.empty() || archive.size() > UINT32_MAX)
        return false;
    auto n = static_cast<uint32_t>(archive.size());
    out.insert(out.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    out.insert(out.end(), archive.begin(), archive.end());
    return true;
}

UnarchiveResult ArchiveFraming::readFramedArchive(const std::vector<uint8_t>& bytes, size_t& offset)
{
    return readFramedArchive(bytes.data(), bytes.size(), offset);
}

UnarchiveResult ArchiveFraming::readFramedArchive(const uint8_t* bytes, size_t length, size_t& offset)
{
    if (offset > length || length - offset < kLengthSize)
        return {Value(), "no archive length at offset " + std::to_string(offset)};
    uint32_t archiveLength = readBE32(bytes + offset);
    size_t start = offset + kLengthSize;
    if (archiveLength > length - start)
        return {Value(), "archive length " + std::to_string(archiveLength) + " at offset " + std::to_string(offset)
                + " runs past the end of the data"};
    offset = start + archiveLength;
    return KeyedUnarchiver::unarchiveObjectWithData(bytes + start, archiveLength);
}
