/*
 * Follows next-directory offsets from the header and turns the number of distinct directories into
 * a small class code.
 */
#include "TiffDirectoryCount.h"

#include "TiffChain.h"
#include "TiffReader.h"

int TiffDirectoryCount::pentaxRawTiffFile(ReadWindow& window, FileHeader header, std::optional<uint32_t> mostEntries)
{
    bool littleEndian = TiffReader::littleEndian(header).value_or(false);
    TiffReader tiff(window, littleEndian);
    uint64_t directory = TiffReader::firstDirectory(header, littleEndian);
    TiffChain chain;
    int counted = 0;
    while (true) {
        // Tested before the next directory is entered, so ten directories give 3 even if the tenth
        // points on.
        if (counted == 10)
            return 3;
        // An offset seen before ends the count like a 0 offset; what was counted stands.
        if (!chain.enter(directory))
            break;
        auto count = tiff.entryCount(directory);
        if (!count || (mostEntries && *count > *mostEntries))
            return 0;
        ++counted;
        auto next = tiff.nextDirectory(directory, *count);
        if (!next)
            return 0;
        if (*next == 0)
            break;
        directory = *next;
    }
    return counted <= 2 ? 1 : counted == 3 ? 2 : 3;
}
