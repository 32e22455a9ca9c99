/*
 * Adds up the parts of a TIFF instead of looking for the furthest end, so gaps between blocks are
 * not counted. For each directory in the chain, sum adds the directory's own table, the entry data
 * too big to sit in the entries, and the strip or tile byte counts. The Rules passed in carry the
 * limits that differ between formats, while the constants here hold for both.
 */
#include "PlainTiffSum.h"

#include "CancelScanning.h"
#include "TiffChain.h"
#include "TiffReader.h"
#include "TiffTag.h"

#include <algorithm>

namespace {

constexpr uint64_t kOffsetCap = 0x9600000;
constexpr uint64_t kLeastSum = 100;
constexpr uint64_t kSlack = 512;
constexpr int kMostDirectories = 25;
constexpr uint16_t kMostEntries = 100;

} // namespace

uint32_t PlainTiffSum::sumSize(uint16_t type, uint32_t unnamed)
{
    if (type == 0)
        return 0;
    return type > 12 ? unnamed : TiffReader::typeSize(type);
}

PlainTiffSum::Rules PlainTiffSum::Rules::tiff()
{
    return {};
}

PlainTiffSum::Rules PlainTiffSum::Rules::sigma()
{
    return {.byteCountArrayCap = std::nullopt, .largeDirectoryLength = 0x1900000, .mostTotal = kOffsetCap};
}

uint64_t PlainTiffSum::sum(TiffReader& tiff, uint32_t firstDirectory, const Rules& rules)
{
    // A total below 100 or above rules.mostTotal is rejected as 0; otherwise slack is added, so
    // 1000 becomes 1512.
    auto finished = [&](uint64_t total) { return total >= kLeastSum && total <= rules.mostTotal ? total + kSlack : 0; };
    uint64_t total = 8;
    uint64_t directory = firstDirectory;
    TiffChain chain;
    chain.enter(directory);
    for (int index = 0;; ++index) {
        if (bCancelScanning)
            return finished(total);
        // The 25th directory may still end the chain; having to read a 26th rejects the file.
        if (index >= kMostDirectories)
            return 0;
        auto count = tiff.entryCount(directory);
        if (!count || *count < 2 || *count > kMostEntries || directory < 8 || directory > kOffsetCap)
            return 0;
        // A directory is a 2-byte count, 12 bytes per entry and a 4-byte next offset: 10 entries
        // take 126 bytes.
        total += 12 * uint64_t(*count) + 6;
        uint64_t byteCounts = 0;
        for (uint32_t i = 0; i < *count; ++i) {
            // A stop inside a directory returns the bare total, without the limits and slack that
            // finished applies.
            if (i > 0 && bCancelScanning)
                return total;
            auto e = tiff.entry(directory, i);
            if (!e)
                return 0;
            // Types above 12 count as 8 bytes a value. Type 0 has size 0, so it adds no data and
            // its byte counts are not read.
            uint32_t size = sumSize(e->type, 8);
            uint64_t dataSize = uint64_t(e->count) * size;
            // The data is added after the values, and a total past the cap gives 0: a
            // count that gets there gives 0 before its values are read one by one.
            if (dataSize > 4 && total + dataSize > kOffsetCap)
                return 0;
            if ((e->tag == TiffTag::StripByteCounts || e->tag == TiffTag::TileByteCounts) && size > 0) {
                if (dataSize > 4 && rules.byteCountArrayCap && e->value > *rules.byteCountArrayCap)
                    return 0;
                // Values of 4 bytes or fewer sit in the entry itself, after its tag, type and
                // count: for entry 3 that is directory + 46.
                uint64_t values = dataSize <= 4 ? directory + 2 + 12 * uint64_t(i) + 8 : e->value;
                for (uint32_t k = 0; k < e->count; ++k) {
                    if (bCancelScanning)
                        return total;
                    auto value = tiff.value(values + uint64_t(k) * size, std::min(size, 4u));
                    if (!value)
                        return 0;
                    byteCounts += *value;
                }
            }
            if (dataSize > 4)
                total += dataSize;
        }
        // Added only after all entries, so the cap test above does not see this directory's byte
        // counts.
        total += byteCounts;
        auto next = tiff.nextDirectory(directory, *count);
        if (!next)
            return 0;
        // An offset the chain refuses to enter ends the walk just as a next offset of 0 does,
        // keeping the total.
        if (*next == 0 || !chain.enter(*next))
            return finished(total);
        if (*next > kOffsetCap)
            return 0;
        // The next count is looked at before moving on, because the check at the top of the loop
        // would turn a large one into 0 under either set of rules.
        auto nextCount = tiff.entryCount(*next);
        if (!nextCount)
            return 0;
        if (*nextCount > kMostEntries) {
            if (!rules.largeDirectoryLength || total > rules.mostTotal)
                return 0;
            return std::max(total, *rules.largeDirectoryLength);
        }
        directory = *next;
    }
}
