#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Hand-built documents and archives laid out as their published formats place the fields
// the catalogue validators read; the rest is filler that holds none of their marks.
class DocumentFiles {
public:
    using Bytes = std::vector<uint8_t>;

    // A ZIP whose end-of-central-directory record begins at endRecord and has a comment of
    // commentLength bytes; the file ends after the comment.
    static Bytes zip(size_t endRecord, uint16_t commentLength = 0);
    // "%PDF-1.4" and filler, then each end-of-file line ("%%EOF" after lineEnd) at its offset
    // (of the line end), the file ending after the last "%%EOF".
    static Bytes pdf(const std::vector<size_t>& endsAt, char lineEnd = '\n');

    struct RarBlock {
        uint8_t type;
        uint16_t headerSize;
        // Set: the block carries this added (packed) size after its header, with flag 0x8000.
        int64_t addedSize = -1;
    };
    // The 7-byte marker, then the blocks, each header followed by its added bytes (at most
    // kMostPackedBytes of them: a larger size claims more than the file holds).
    static constexpr size_t kMostPackedBytes = 1 << 20;
    static Bytes rar(const std::vector<RarBlock>& blocks);
    // A RAR 1.5 to 4 archive: main header, a file block per packed size, the end block.
    static Bytes rar4(const std::vector<uint32_t>& packedSizes);

    // A compound file of fatSectors FAT sectors whose directory, in sector directorySector
    // (sectors of 2^sectorShift bytes after the header), holds entries of these names.
    static Bytes compoundFile(uint32_t fatSectors, uint32_t directorySector, const std::vector<std::string>& names,
        uint16_t sectorShift = 9);

    struct MasterPage {
        uint32_t sequence;
        uint32_t pages;
        uint8_t byteOrder = 1;
        std::string_view fileType = "DOCUMENT";
    };
    // Two master pages, then at pages × 4096 contents objects of these lengths (in the byte
    // order of the first), then zeros up to the next 4096.
    static Bytes indesign(const MasterPage& first, const MasterPage& second, uint32_t pages,
        const std::vector<uint32_t>& objects);
    static constexpr size_t kContentsHeader = 36;

    // An Outlook data record: BE payload length at 4, its u16 repeat at 8, the id at 16.
    static Bytes outlookRecord(uint32_t payload, uint32_t id, uint16_t repeat);
    static Bytes outlookRecord(uint16_t payload, uint32_t id) { return outlookRecord(payload, id, payload); }
};
