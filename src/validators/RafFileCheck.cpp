/*
 * Recognises a RAF by its opening text and computes its length from big-endian header fields read
 * through a ReadWindow, without looking at the raw data itself. The same call leaves the preview's
 * place and size in the shared ScanContext.
 */
#include "RafFileCheck.h"

#include "ByteView.h"
#include "ReadWindow.h"
#include "ScanContext.h"

namespace {

constexpr uint64_t kJpegOffset = 84;
constexpr uint64_t kJpegLength = 88;
constexpr uint64_t kRawOffset = 100;
constexpr uint64_t kRawLength = 104;
// Holds the raw length a second time when the file carries the raw data twice.
constexpr uint64_t kSecondRawLength = 132;
constexpr uint64_t kLengthCap = 0xC800000;
constexpr uint64_t kLeastLength = 100;
constexpr uint64_t kSlack = 512;
constexpr uint32_t kSmallestReported = 1025;

} // namespace

RafFileCheck::RafFileCheck(std::string path, ScanContext& context) : mountPath(std::move(path)), context_(context)
{
}

bool RafFileCheck::isFile(FileHeader header, uint64_t)
{
    return ByteView(header).matches(0, "FUJIFILMCCD-RAW");
}

uint64_t RafFileCheck::fileSizeCalculation(FileHeader, uint64_t sector)
{
    ReadWindow window(readDiskFromRafFileCheck, mountPath, context_, sector);
    auto raw = window.be32(kRawOffset);
    auto rawLength = window.be32(kRawLength);
    auto secondLength = window.be32(kSecondRawLength);
    auto jpeg = window.be32(kJpegOffset);
    auto jpegLength = window.be32(kJpegLength);
    // All five fields must be readable, even the second length, which only matters when it equals
    // the first.
    if (!raw || !rawLength || !secondLength || !jpeg || !jpegLength || *raw > kLengthCap)
        return 0;
    uint64_t end = uint64_t(*raw) + *rawLength;
    // Raw data at 1000 with length 5000 given twice ends at 11000, or 11512 with slack.
    if (*secondLength == *rawLength)
        end += *rawLength;
    // Only a preview that lies inside the file is reported.
    if (uint64_t(*jpeg) + *jpegLength <= end) {
        context_.placeRawJpg(sector, *jpeg);
        context_.u64RawJpgFileSize = *jpegLength;
        // A preview of 1024 bytes or fewer has its place and size stored but is flagged as not
        // found.
        context_.bRawJpgFileFound = *jpegLength >= kSmallestReported;
    }
    return end >= kLeastLength && end <= kLengthCap ? end + kSlack : 0;
}
