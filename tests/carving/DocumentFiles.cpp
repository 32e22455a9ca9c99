/*
 * Builds small synthetic documents and archives in memory, with the marks, lengths and offsets of
 * their formats in place and filler between them. Most builders append to a ByteBuilder in file
 * order and hand over its bytes, while compoundFile() sizes a zeroed buffer first and writes
 * fields at fixed offsets. The contents are not meant to be decoded: declared sizes and positions
 * are what counts.
 */
#include "DocumentFiles.h"

#include "ByteBuilder.h"

#include <algorithm>

namespace {

// Text filler: letters and spaces, no zero byte, no mark the validators look for.
void filler(ByteBuilder& b, size_t upTo)
{
    static constexpr std::string_view kWords = "lorem ipsum dolor sit amet ";
    // Fills up to an absolute size, not by a count, and adds nothing if the builder is already
    // that long.
    while (b.size() < upTo)
        b.u8(static_cast<uint8_t>(kWords[b.size() % kWords.size()]));
}

void le16At(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void le32At(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

} // namespace

// The end record starts at endRecord, which must be at least 4 to clear the opening mark. It takes
// 22 bytes before the comment, so zip(1000, 10) is 1032 bytes long.
DocumentFiles::Bytes DocumentFiles::zip(size_t endRecord, uint16_t commentLength)
{
    ByteBuilder b;
    b.u8(0x50).u8(0x4B).u8(0x03).u8(0x04);
    filler(b, endRecord);
    b.u8(0x50).u8(0x4B).u8(0x05).u8(0x06).fill(16, 0x01).le16(commentLength);
    filler(b, b.size() + commentLength);
    return b.take();
}

// Each offset is where the line end goes, with the mark one byte later, so a single end at 100
// gives 106 bytes. Offsets must ascend and leave room for what is already written, or the mark
// lands later than asked.
DocumentFiles::Bytes DocumentFiles::pdf(const std::vector<size_t>& endsAt, char lineEnd)
{
    ByteBuilder b;
    b.text("%PDF-1.4");
    for (size_t at : endsAt) {
        filler(b, at);
        b.u8(static_cast<uint8_t>(lineEnd)).text("%%EOF");
    }
    return b.take();
}

DocumentFiles::Bytes DocumentFiles::rar(const std::vector<RarBlock>& blocks)
{
    ByteBuilder b;
    b.text("Rar!").u8(0x1A).u8(0x07).u8(0x00);
    for (const RarBlock& block : blocks) {
        size_t start = b.size();
        // A negative addedSize means the block has no size field. Zero still writes the field and
        // its flag.
        bool added = block.addedSize >= 0;
        b.le16(0x1234).u8(block.type).le16(added ? 0x8000 : 0).le16(block.headerSize);
        if (added)
            b.le32(static_cast<uint32_t>(block.addedSize));
        // The header is padded to its declared size but never cut: 7 bytes are written without the
        // size field and 11 with it, even if headerSize is smaller.
        b.padTo(std::max(b.size(), start + block.headerSize));
        // Data beyond kMostPackedBytes is left out although the header declares the full size, so
        // large sizes can be tested without large buffers.
        if (added)
            b.busy(std::min<size_t>(static_cast<size_t>(block.addedSize), kMostPackedBytes), static_cast<uint32_t>(start));
    }
    return b.take();
}

// An empty list gives just the opening and closing blocks.
DocumentFiles::Bytes DocumentFiles::rar4(const std::vector<uint32_t>& packedSizes)
{
    std::vector<RarBlock> blocks{{0x73, 13}};
    for (uint32_t packed : packedSizes)
        blocks.push_back({0x74, 40, packed});
    blocks.push_back({0x7B, 7});
    return rar(blocks);
}

DocumentFiles::Bytes DocumentFiles::compoundFile(uint32_t fatSectors, uint32_t directorySector,
    const std::vector<std::string>& names, uint16_t sectorShift)
{
    size_t sector = size_t(1) << sectorShift;
    // The header fills the first sector, so directory sector n starts at sector n + 1: with shift
    // 9, directory sector 0 is at byte 512.
    size_t directory = sector * (directorySector + 1);
    // The directory gets at least one sector, and more if the 128-byte entries need it. Five names
    // take 640 bytes, which is not rounded up to a whole sector.
    Bytes b(directory + std::max(sector, names.size() * 128), 0);
    const uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(std::begin(signature), std::end(signature), b.begin());
    le16At(b, 26, sectorShift == 12 ? 4 : 3);
    le16At(b, 28, 0xFFFE);
    le16At(b, 30, sectorShift);
    le16At(b, 32, 6);
    // The count is only declared in the header; no allocation table is written.
    le32At(b, 44, fatSectors);
    le32At(b, 48, directorySector);
    for (size_t e = 0; e < names.size(); ++e) {
        size_t at = directory + e * 128;
        // Names are UTF-16 little-endian, with the high bytes left at zero. The 64-byte field
        // holds 31 characters and a terminator, so longer names don't fit.
        for (size_t i = 0; i < names[e].size(); ++i)
            b[at + 2 * i] = static_cast<uint8_t>(names[e][i]);
        // The length is in bytes and counts the terminator: "abc" gives 8.
        le16At(b, at + 64, static_cast<uint16_t>(2 * (names[e].size() + 1)));
        // The first name is the root storage and the others are streams, so the order of names
        // matters.
        b[at + 66] = e == 0 ? 5 : 2;
    }
    return b;
}

DocumentFiles::Bytes DocumentFiles::indesign(const MasterPage& first, const MasterPage& second, uint32_t pages,
    const std::vector<uint32_t>& objects)
{
    auto master = [](ByteBuilder& b, const MasterPage& m) {
        size_t start = b.size();
        b.u8(0x06).u8(0x06).u8(0xED).u8(0xF5).u8(0xD8).u8(0x1D).u8(0x46).u8(0xE5);
        b.u8(0xBD).u8(0x31).u8(0xEF).u8(0xE7).u8(0xFE).u8(0x74).u8(0xB7).u8(0x1D);
        b.text(m.fileType).u8(m.byteOrder);
        // Offsets are relative to the page's own start, so the same code lays out both master
        // pages.
        b.padTo(start + 264).le32(m.sequence);
        b.padTo(start + 280).le32(m.pages);
        b.padTo(start + 4096);
    };
    ByteBuilder b;
    master(b, first);
    master(b, second);
    // pages counts the two master pages, so it must be at least 2; a smaller value would wrap the
    // unsigned subtraction to a huge length.
    b.busy(size_t(pages) * 4096 - b.size());
    // The first page alone sets the byte order of the object lengths, even if the second page
    // differs. The master pages' own numbers stay little-endian.
    bool bigEndian = first.byteOrder == 2;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Both first halves and both second halves of the identifier, by turns.
        b.be32(i % 2 ? 0xFDCEDB70 : 0xDE393979).be32(i % 2 ? 0xF7864B4F : 0x51884B6C);
        b.be32(i % 2 ? 0x8E63EEF8 : 0xA4D3C728).be32(i % 2 ? 0xAEE0DD38 : 0xB3417106);
        b.fill(16, 0x11);
        bigEndian ? b.be32(objects[i]) : b.le32(objects[i]);
        b.busy(objects[i], static_cast<uint32_t>(i + 3));
    }
    // Rounds up to a whole page: two pages and one object of 100 bytes make 8192 + 36 + 100 =
    // 8328, padded to 12288.
    b.padTo((b.size() + 4095) / 4096 * 4096);
    return b.take();
}

// The declared length covers the payload only, so the record is 20 bytes longer than that.
DocumentFiles::Bytes DocumentFiles::outlookRecord(uint32_t payload, uint32_t id, uint16_t repeat)
{
    ByteBuilder b;
    b.be32(0x52656350).be32(payload).be16(repeat).fill(6, 0).be32(id);
    b.busy(payload, id);
    return b.take();
}
