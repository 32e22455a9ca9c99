#include "CrwFileCheck.h"

#include "ByteView.h"
#include "CancelScanning.h"
#include "ReadWindow.h"
#include "ScanContext.h"
#include "TiffFamily.h"

#include <algorithm>
#include <array>

namespace {

// The search for the root directory's offset begins past the smallest files each byte
// order's cameras write, and gives up past the largest.
constexpr uint64_t kLittleEndianSearchStart = 0x100000;
constexpr uint64_t kBigEndianSearchStart = 0x200000;
constexpr uint64_t kLastSearched = 0x1400000;
constexpr uint64_t kLengthWhenNotFound = 0xF00000;
// What lies between the root directory's start and the offset that ends the heap: a
// directory of 3, 4 or 2 entries.
constexpr uint64_t kRootOfThree = 0x20;
constexpr uint64_t kRootOfFour = 0x2A;
constexpr uint64_t kRootOfTwo = 0x16;
// Whole 4 KB sectors, with room for the value that starts on the last position and the
// byte after it.
constexpr size_t kSearchRun = (ReadWindow::kLongestRun - 4) / 4096 * 4096;
constexpr uint16_t kJpegTag = 0x2007;
constexpr uint32_t kSmallestJpeg = 100;
constexpr uint32_t kLargestJpeg = 0x400000;
constexpr uint16_t kStartOfImage = 0xFFD8;

// The members whose analysis looks at a CIFF header (the Kodak ones do not answer for it).
constexpr std::array<TiffFamilyMember, 11> kAnalysingMembers = {TiffFamilyMember::Sr2, TiffFamilyMember::Arw,
    TiffFamilyMember::Pef, TiffFamilyMember::Dng, TiffFamilyMember::Cr2, TiffFamilyMember::Nef,
    TiffFamilyMember::Tiff, TiffFamilyMember::Orf, TiffFamilyMember::RawPanasonic, TiffFamilyMember::Leica,
    TiffFamilyMember::Threefr};

} // namespace

struct CrwFileCheck::RootOffset {
    bool failed = false;
    // Where the heap's last value lies, and where the root directory it names starts.
    std::optional<uint64_t> at;
    uint64_t directory = 0;
};

CrwFileCheck::CrwFileCheck(std::string path, ScanContext& context) : mountPath(std::move(path)), context_(context)
{
}

bool CrwFileCheck::isFile(FileHeader header, uint64_t)
{
    // The analysis sets the CIFF flag only for this mark, so without it the answer is no
    // either way.
    ByteView bytes(header);
    if (!bytes.matches(6, "HEAPCCDR"))
        return false;
    for (TiffFamilyMember member : kAnalysingMembers)
        if (TiffFamily::selected(context_, member))
            return context_.bCanonCrwFileFound;
    if (bytes.matches(0, "II")) {
        context_.bLittleEndianFile = true;
        context_.bBigEndianFile = false;
        return true;
    }
    if (bytes.matches(0, "MM")) {
        context_.bBigEndianFile = true;
        context_.bLittleEndianFile = false;
        return true;
    }
    return false;
}

uint64_t CrwFileCheck::fileSizeCalculation(FileHeader, uint64_t sector)
{
    if (!context_.bLittleEndianFile && !context_.bBigEndianFile)
        return 0;
    ReadWindow window(readDiskFromCrwFileCheck, mountPath, context_, sector);
    auto heap = context_.bLittleEndianFile ? window.le32(2) : window.be32(2);
    if (!heap)
        return 0;
    RootOffset root = findRootOffset(window, *heap);
    if (root.failed)
        return 0;
    if (!root.at)
        return kLengthWhenNotFound;
    uint64_t end = *root.at + 4;
    if (!reportPreview(window, sector, *heap, root.directory, *root.at))
        return 0;
    return end;
}

// The heap ends with the offset of its root directory, relative to the heap's start, right
// after that directory: the value v at file offset q with q = heap + v + the directory's
// length. A stop request gives up the search as a failure.
CrwFileCheck::RootOffset CrwFileCheck::findRootOffset(ReadWindow& window, uint64_t heap) const
{
    bool little = context_.bLittleEndianFile;
    for (uint64_t from = little ? kLittleEndianSearchStart : kBigEndianSearchStart; from <= kLastSearched;) {
        if (bCancelScanning)
            return {true, std::nullopt, 0};
        size_t run = size_t(std::min<uint64_t>(kSearchRun, kLastSearched - from + 1));
        auto bytes = window.bytes(from, run + 4);
        if (!bytes)
            return {true, std::nullopt, 0};
        // The value at each position, rolled on by one byte.
        const uint8_t* b = bytes->data();
        uint32_t v = little ? uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24
                            : uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
        for (size_t i = 0; i < run; ++i) {
            uint64_t directory = heap + v;
            uint64_t q = from + i;
            uint64_t gap = q - directory;
            if (q >= directory && (gap == kRootOfThree || gap == kRootOfFour || gap == kRootOfTwo))
                return {false, q, directory};
            v = little ? v >> 8 | uint32_t(b[i + 4]) << 24 : v << 8 | b[i + 4];
        }
        from += run;
    }
    return {};
}

// The JPEG must lie inside the heap, before the value that ends it, and its size must be
// that of a preview.
bool CrwFileCheck::reportPreview(
    ReadWindow& window, uint64_t sector, uint64_t heap, uint64_t directory, uint64_t rootOffsetAt)
{
    bool little = context_.bLittleEndianFile;
    uint64_t second = directory + 2 + 10;
    auto tag = little ? window.le16(second) : window.be16(second);
    auto size = little ? window.le32(second + 2) : window.be32(second + 2);
    auto offset = little ? window.le32(second + 6) : window.be32(second + 6);
    if (!tag || !size || !offset)
        return false;
    uint64_t jpeg = heap + *offset;
    if (*tag != kJpegTag || jpeg >= rootOffsetAt || *size < kSmallestJpeg || *size > kLargestJpeg)
        return true;
    auto start = window.be16(jpeg);
    if (!start)
        return false;
    if (*start == kStartOfImage) {
        context_.placeRawJpg(sector, jpeg);
        context_.u64RawJpgFileSize = *size;
        context_.bRawJpgFileFound = true;
    }
    return true;
}
