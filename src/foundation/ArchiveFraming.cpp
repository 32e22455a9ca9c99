/*
 * Puts a length in front of a keyed archive and takes such frames apart again. Reading has two
 * stages: frameAt checks the frame against the buffer and advances offset, then the unarchiver
 * decodes just those bytes. Frames stored back to back can therefore be read by passing the same
 * offset again.
 */
#include "ArchiveFraming.h"

#include "ByteReaders.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

#include <optional>
#include <utility>

bool ArchiveFraming::appendFramedArchive(std::vector<uint8_t>& out, const Value& object)
{
    std::vector<uint8_t> archive = KeyedArchiver::archivedDataWithRootObject(object);
    // Checked before out is touched; an empty archive counts as a failure to encode.
    if (archive.empty() || archive.size() > UINT32_MAX)
        return false;
    auto n = static_cast<uint32_t>(archive.size());
    // The highest byte goes first: a length of 300 is written as 0, 0, 1, 44.
    out.insert(out.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    out.insert(out.end(), archive.begin(), archive.end());
    return true;
}

UnarchiveResult ArchiveFraming::readFramedArchive(const std::vector<uint8_t>& bytes, size_t& offset)
{
    return readFramedArchive(bytes.data(), bytes.size(), offset);
}

namespace {

// The archive's bytes: where they start and how many, once the frame is known to lie within
// the buffer; offset then moves past it.
std::optional<std::pair<size_t, uint32_t>> frameAt(const uint8_t* bytes, size_t length, size_t& offset, std::string& error)
{
    // The first test keeps the subtraction from wrapping around when offset lies past the end.
    if (offset > length || length - offset < ArchiveFraming::kLengthSize) {
        error = "no archive length at offset " + std::to_string(offset);
        return std::nullopt;
    }
    uint32_t archiveLength = readBE32(bytes + offset);
    size_t start = offset + ArchiveFraming::kLengthSize;
    // With length 10 and offset 2, start is 6 and 4 bytes remain, so an archive length of 5 is
    // refused and offset stays 2.
    if (archiveLength > length - start) {
        error = "archive length " + std::to_string(archiveLength) + " at offset " + std::to_string(offset)
            + " runs past the end of the data";
        return std::nullopt;
    }
    offset = start + archiveLength;
    return std::pair{start, archiveLength};
}

} // namespace

UnarchiveResult ArchiveFraming::readFramedArchive(const uint8_t* bytes, size_t length, size_t& offset,
    const std::vector<std::string>& onlyClasses)
{
    std::string error;
    auto frame = frameAt(bytes, length, offset, error);
    if (!frame)
        return {Value(), error};
    return KeyedUnarchiver::unarchiveObjectWithData(bytes + frame->first, frame->second, onlyClasses);
}

UnarchiveResult ArchiveFraming::readFramedArchive(const uint8_t* bytes, size_t length, size_t& offset)
{
    std::string error;
    auto frame = frameAt(bytes, length, offset, error);
    if (!frame)
        return {Value(), error};
    return KeyedUnarchiver::unarchiveObjectWithData(bytes + frame->first, frame->second);
}
