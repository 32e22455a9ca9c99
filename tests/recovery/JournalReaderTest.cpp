#include "JournalReader.h"

#include "BigEndianBytes.h"
#include "ByteReaders.h"
#include "HfsScanSupport.h"

#include <gtest/gtest.h>

namespace {

using B = BigEndianBytes;

// A device whose every sector is told apart by its first bytes, with a journal of
// journalSectors sectors from journalFirst on.
struct JournalDevice {
    JournalDevice(uint32_t sectorBytes, uint64_t journalFirst, uint64_t journalSectors, uint64_t deviceSectors)
        : sector(sectorBytes), first(journalFirst), n(journalSectors)
    {
        std::vector<uint8_t> bytes(deviceSectors * sectorBytes);
        for (uint64_t s = 0; s < deviceSectors; ++s)
            B::put64(bytes, s * sectorBytes, s + 1000);
        image = std::make_unique<ScannedImage>(std::move(bytes), sectorBytes);
        Volume& v = image->volume();
        v.journalStart = journalFirst * sectorBytes;
        v.journalSize = journalSectors * sectorBytes;
    }
    // The journal header's jhdr_size in either byte order, with its magic.
    void setHeaderSize(uint32_t bytes, bool littleEndian)
    {
        std::vector<uint8_t>& d = image->device().bytes(ScannedImage::kDisk);
        std::span<uint8_t> header(d.data() + first * sector, sector);
        if (littleEndian) {
            B::putLE32(header, 0, 0x4A4E4C78);
            B::putLE32(header, 40, bytes);
        } else {
            B::put32(header, 0, 0x4A4E4C78);
            B::put32(header, 40, bytes);
        }
    }
    // The journal sector i's mark, as the device holds it.
    uint64_t mark(uint64_t i) const { return first + i + 1000; }

    uint32_t sector;
    uint64_t first;
    uint64_t n;
    std::unique_ptr<ScannedImage> image;
};

TEST(JournalReader, ServesEverySectorInOrderFromLargeReads)
{
    // 4 MiB of journal past the first 1 MiB of the device.
    JournalDevice d(512, 2048, 8192, 2048 + 8192 + 16);
    JournalReader reader(d.image->volume(), 15);
    const int readsBefore = d.image->device().reads();
    for (uint64_t i = 0; i < d.n; ++i) {
        std::span<const uint8_t> s = reader.sector(i);
        ASSERT_EQ(s.size(), 512u);
        ASSERT_EQ(readBE64(s.data()), d.mark(i)) << i;
    }
    EXPECT_TRUE(reader.sector(d.n).empty());
    // Four windows, each moved back by the look-behind: a few more than four reads.
    EXPECT_LE(d.image->device().reads() - readsBefore, 6);
}

TEST(JournalReader, AFailedLargeReadFallsBackToSingleSectors)
{
    JournalDevice d(4096, 16, 600, 700);
    d.image->device().failSector(ScannedImage::kDisk, d.first + 300, 4096);
    JournalReader reader(d.image->volume(), 0);
    for (uint64_t i = 0; i < d.n; ++i) {
        std::span<const uint8_t> s = reader.sector(i);
        if (i == 300) {
            EXPECT_TRUE(s.empty());
            continue;
        }
        ASSERT_EQ(s.size(), 4096u) << i;
        EXPECT_EQ(readBE64(s.data()), d.mark(i)) << i;
    }
    // A range holding the failed sector is refused whole; its neighbours are served.
    EXPECT_TRUE(reader.endingAt(301, 3).empty());
    EXPECT_EQ(reader.endingAt(299, 3).size(), 3u * 4096);
}

struct HeaderCase {
    const char* name;
    std::optional<std::pair<uint32_t, bool>> header; // jhdr_size and little-endian
    uint64_t sectors;
};

class JournalHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(JournalHeader, SetsWhereTheRingBegins)
{
    JournalDevice d(512, 8, 64, 80);
    if (GetParam().header)
        d.setHeaderSize(GetParam().header->first, GetParam().header->second);
    EXPECT_EQ(JournalReader(d.image->volume(), 0).headerSectors(), GetParam().sectors);
}

INSTANTIATE_TEST_SUITE_P(Cases, JournalHeader,
    ::testing::Values(HeaderCase{"LittleEndian4096", std::pair{4096u, true}, 8},
        HeaderCase{"BigEndian512", std::pair{512u, false}, 1}, HeaderCase{"NoMagic", std::nullopt, 1},
        HeaderCase{"NotWholeSectors", std::pair{1000u, true}, 1},
        HeaderCase{"LargerThanTheJournal", std::pair{64u * 512, true}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JournalReader, RangesWrapFromTheEndToAfterTheHeader)
{
    JournalDevice d(512, 8, 64, 80);
    d.setHeaderSize(1024, true); // two sectors
    JournalReader reader(d.image->volume(), 7);
    ASSERT_EQ(reader.headerSectors(), 2u);
    auto marks = [&](std::span<const uint8_t> bytes) {
        std::vector<uint64_t> out;
        for (size_t k = 0; k < bytes.size() / 512; ++k)
            out.push_back(readBE64(bytes.data() + k * 512) - d.first - 1000);
        return out;
    };
    // Ending at journal sector 3: 2 and 3, then the last two sectors before them.
    EXPECT_EQ(marks(reader.endingAt(3, 4)), (std::vector<uint64_t>{62, 63, 2, 3}));
    EXPECT_EQ(marks(reader.endingAt(10, 4)), (std::vector<uint64_t>{7, 8, 9, 10}));
    EXPECT_EQ(marks(reader.startingAt(62, 4)), (std::vector<uint64_t>{62, 63, 2, 3}));
    // Never the header, never more than the ring.
    EXPECT_TRUE(reader.endingAt(1, 1).empty());
    EXPECT_TRUE(reader.startingAt(0, 1).empty());
    EXPECT_TRUE(reader.endingAt(40, 63).empty());
    EXPECT_EQ(reader.endingAt(40, 62).size(), 62u * 512);
}

} // namespace
