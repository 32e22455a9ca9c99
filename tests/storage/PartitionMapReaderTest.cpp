/*
 * Writes partition maps byte by byte into sparse images and checks which volumes a DMedia lists
 * from them. MapImage places bytes by sector, and helpers on top of it write MBR, GPT and Apple
 * map entries; media() then writes the file and opens it as a disk. Most tests end in
 * expectRecords, which runs initialize and compares whole records, while walk looks at the raw MBR
 * chain before it is filtered to HFS. The damaged maps check that the reader ends, stays inside
 * the disk and forms sectors in 64 bits.
 */
#include "DMedia.h"
#include "DevicePolicy.h"
#include "DiskImage.h"
#include "PartitionMapReader.h"
#include "RecordingController.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// A disk image laid out by sector positions; its file is sparse, so images of terabytes
// cost nothing.
class MapImage {
public:
    // The directory is held by reference and must outlive the image. The byte size is formed in 64
    // bits because the sector count is.
    MapImage(const TempDir& dir, uint64_t sectors, uint32_t bytesPerSector = 512)
        : dir_(dir), image_(sectors * bytesPerSector), sectors_(sectors), bytesPerSector_(bytesPerSector)
    {
    }

    void bytes(uint64_t sector, uint64_t offset, std::vector<uint8_t> value)
    {
        image_.put(sector * bytesPerSector_ + offset, std::move(value));
    }
    // Lowest byte first, as MBR and GPT store numbers: 2048 in four bytes becomes 00 08 00 00.
    void le(uint64_t sector, uint64_t offset, uint64_t value, int width)
    {
        std::vector<uint8_t> b(width);
        for (int i = 0; i < width; ++i)
            b[i] = static_cast<uint8_t>(value >> (8 * i));
        bytes(sector, offset, b);
    }
    // Highest byte first, as the Apple map stores them: 64 in four bytes becomes 00 00 00 40.
    void be(uint64_t sector, uint64_t offset, uint64_t value, int width)
    {
        std::vector<uint8_t> b(width);
        for (int i = 0; i < width; ++i)
            b[width - 1 - i] = static_cast<uint8_t>(value >> (8 * i));
        bytes(sector, offset, b);
    }

    // Writes the image and gives a DMedia of it; sizeInSect may claim less than it holds.
    std::unique_ptr<DMedia> media(uint64_t sizeInSect = 0)
    {
        // The file name is fixed, so two images in one directory would overwrite each other; tests
        // that loop over cases give each its own TempDir.
        path_ = image_.write(dir_, "disk.img");
        // Zero stands for the real size, so a disk of no sectors cannot be claimed this way.
        auto m = std::make_unique<DMedia>(path_, bytesPerSector_, sizeInSect ? sizeInSect : sectors_);
        m->model = "Image Disk";
        m->serial = "S123";
        m->revision = "1.0";
        return m;
    }

    // Empty until media() has written the file.
    const std::string& path() const { return path_; }
    uint32_t bytesPerSector() const { return bytesPerSector_; }

private:
    const TempDir& dir_;
    DiskImage image_;
    std::string path_;
    uint64_t sectors_;
    uint32_t bytesPerSector_;
};

// ---- MBR and extended boot records

void bootSignature(MapImage& d, uint64_t sector)
{
    // A byte offset, not one from the sector's end: it is 510 on 4096-byte sectors too.
    d.bytes(sector, 510, {0x55, 0xAA});
}

void mbrEntry(MapImage& d, uint64_t recordSector, int slot, uint8_t type, uint32_t relative, uint32_t count)
{
    // Slots run from 0 to 3. Slot 1 starts at byte 462, with its type at 466, its first sector at
    // 470 and its count at 474. What the first sector is relative to depends on the record, which
    // the caller must allow for.
    uint64_t at = 446 + 16 * slot;
    d.bytes(recordSector, at + 4, {type});
    d.le(recordSector, at + 8, relative, 4);
    d.le(recordSector, at + 12, count, 4);
    bootSignature(d, recordSector);
}

// ---- GPT

const std::vector<uint8_t> kHFSPlusType = {
    0x00, 0x53, 0x46, 0x48, 0x00, 0x00, 0xAA, 0x11, 0xAA, 0x11, 0x00, 0x30, 0x65, 0x43, 0xEC, 0xAC};
// Used for entries the reader must pass over because their type is not HFS.
const std::vector<uint8_t> kEFISystemType = {
    0x28, 0x73, 0x2A, 0xC1, 0x1F, 0xF8, 0xD2, 0x11, 0xBA, 0x4B, 0x00, 0xA0, 0xC9, 0x3E, 0xC9, 0x3B};

void gptHeader(MapImage& d, uint64_t arrayLBA, uint32_t count, uint32_t entrySize)
{
    // The first MBR slot, at 446, gets the protective type 0xEE, which is what marks the disk as
    // GPT.
    d.bytes(0, 450, {0xEE});
    d.le(0, 454, 1, 4);
    d.le(0, 458, 0xFFFFFFFF, 4);
    bootSignature(d, 0);
    d.bytes(1, 0, {'E', 'F', 'I', ' ', 'P', 'A', 'R', 'T'});
    // The checksums are left at zero and no backup header is written; the tests expect the entries
    // to be listed all the same.
    d.le(1, 8, 0x00010000, 4);
    d.le(1, 12, 92, 4);
    d.le(1, 72, arrayLBA, 8);
    d.le(1, 80, count, 4);
    d.le(1, 84, entrySize, 4);
}

void gptEntry(MapImage& d, uint64_t arrayLBA, uint32_t entrySize, uint64_t index, const std::vector<uint8_t>& type,
    uint64_t first, uint64_t last, const std::u16string& name)
{
    // With 512-byte sectors, entry 10 of 128 bytes starts at byte 1280, which is the array's third
    // sector at offset 256. With 4096-byte sectors, entry 40 starts at byte 5120, the second
    // sector at offset 1024.
    uint64_t byte = index * entrySize;
    uint64_t sector = arrayLBA + byte / d.bytesPerSector();
    uint64_t at = byte % d.bytesPerSector();
    d.bytes(sector, at, type);
    d.bytes(sector, at + 16, std::vector<uint8_t>(16, 0x5A));
    d.le(sector, at + 32, first, 8);
    // The last sector belongs to the partition, so its size is last - first + 1.
    d.le(sector, at + 40, last, 8);
    // The name field holds 36 units. A shorter name is ended by the zeros already there; one of 36
    // has no terminator.
    for (size_t i = 0; i < name.size() && i < 36; ++i)
        d.le(sector, at + 56 + 2 * i, name[i], 2);
}

// ---- Apple partition map

void pmEntry(MapImage& d, uint64_t sector, uint32_t mapCount, uint32_t start, uint32_t count,
    const std::string& name, const std::string& type)
{
    // The name field is bytes 16 to 47 and the type follows at 48, so a name of 32 characters runs
    // straight into the type.
    d.bytes(sector, 0, {'P', 'M'});
    d.be(sector, 4, mapCount, 4);
    d.be(sector, 8, start, 4);
    d.be(sector, 12, count, 4);
    d.bytes(sector, 16, std::vector<uint8_t>(name.begin(), name.end()));
    d.bytes(sector, 48, std::vector<uint8_t>(type.begin(), type.end()));
}

// Both numbers count in the image's own sectors.
struct Expected {
    uint64_t start;
    uint64_t size;
    std::string name;
};

class PartitionMapReaderTest : public ::testing::Test {
protected:
    void SetUp() override { DevicePolicy::setAcceptImageFiles(true); }
    void TearDown() override { DevicePolicy::setAcceptImageFiles(false); }

    // Runs initialize and checks the caller's records against expected, keys included.
    static void expectRecords(DMedia& media, const std::vector<Expected>& expected)
    {
        ArrayRef list = Array::make();
        media.initialize(list);
        // A failed assertion leaves this helper, not the test that called it; it is here so that
        // the loop does not index past the list.
        ASSERT_EQ(list->count(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            DictRef r = list->objectAtIndex(i).dict();
            ASSERT_TRUE(r);
            EXPECT_EQ(r->uint64ForKey("Volume Start"), expected[i].start);
            EXPECT_EQ(r->uint64ForKey("Volume Size In Sectors"), expected[i].size);
            EXPECT_EQ(r->stringForKey("Volume Name"), expected[i].name);
            // Zero marks a record taken from the partition map in these checks.
            EXPECT_EQ(r->objectForKey("Volume Scan Type"), Value::integer(0));
            EXPECT_EQ(r->stringForKey("Path"), media.path);
            // These three come from MapImage::media, so this helper suits media made there.
            EXPECT_EQ(r->stringForKey("Model"), "Image Disk");
            EXPECT_EQ(r->stringForKey("Serial"), "S123");
            EXPECT_EQ(r->stringForKey("Revision"), "1.0");
            EXPECT_EQ(r->stringForKey("Content"), "Apple_HFS");
        }
    }

    // Gives type and absolute first sector of each entry in the order walked, extended entries and
    // links included, which the caller's records leave out.
    static std::vector<std::pair<int64_t, uint64_t>> walk(DMedia& media)
    {
        std::vector<std::pair<int64_t, uint64_t>> out;
        ArrayRef entries = PartitionMapReader(media).mbrEntryList();
        for (const Value& v : entries->items())
            out.emplace_back(v.dict()->int64ForKey("System ID"), v.dict()->uint64ForKey("Relative Sector"));
        return out;
    }

    RecordingController controller;
    TempDir dir;
};

// ---- MBR

TEST_F(PartitionMapReaderTest, MbrListsOnlyHfsEntriesNumberedInListOrder)
{
    // The extended partition starts at 8192, so its first logical one lies at 8192 + 63 = 8255.
    // The link leads to 8192 + 10000 = 18192, and the next logical one is at 18255. The numbers in
    // the names count listed volumes, so the one in slot 1 is "Untitled 1".
    MapImage d(dir, 40000);
    mbrEntry(d, 0, 0, 0x07, 63, 1000);
    mbrEntry(d, 0, 1, 0xAF, 2048, 4096);
    mbrEntry(d, 0, 2, 0x0F, 8192, 30000);
    // The first extended boot record: a logical HFS partition and a link to the next one.
    mbrEntry(d, 8192, 0, 0xAF, 63, 5000);
    mbrEntry(d, 8192, 1, 0x05, 10000, 6000);
    mbrEntry(d, 18192, 0, 0xAF, 63, 2000);
    auto media = d.media();
    expectRecords(*media, {{2048, 4096, "Untitled 1"}, {8255, 5000, "Untitled 2"}, {18255, 2000, "Untitled 3"}});
}

TEST_F(PartitionMapReaderTest, LogicalEntriesCountFromTheirRecordAndLinksFromTheExtendedStart)
{
    // The logical partition is 2048 + 63 = 2111. The link counts from the extended start, 2048 +
    // 10000 = 12048, and the entry found there counts from that record: 12048 + 63 = 12111.
    MapImage d(dir, 20000);
    mbrEntry(d, 0, 0, 0x0F, 2048, 17000);
    mbrEntry(d, 2048, 0, 0xAF, 63, 100);
    mbrEntry(d, 2048, 1, 0x05, 10000, 500);
    mbrEntry(d, 12048, 0, 0x0B, 63, 100);
    auto media = d.media();
    EXPECT_EQ(walk(*media),
        (std::vector<std::pair<int64_t, uint64_t>>{{0x0F, 2048}, {0xAF, 2111}, {0x05, 12048}, {0x0B, 12111}}));
}

TEST_F(PartitionMapReaderTest, DamagedExtendedChainsEnd)
{
    struct Case {
        const char* name;
        uint32_t linkRelative; // from the extended start at 2048
        uint64_t claimedSectors;
        std::vector<std::pair<int64_t, uint64_t>> walked;
    };
    // The links lead to 2048 + 0, to 2^32, which would be 0 in 32 bits, and to 2048 + 20000 =
    // 22048. The link itself appears in the walk in each case; what must not happen is reading the
    // record it points to.
    const Case cases[] = {
        // A link to itself and one back to the MBR: each record is read once.
        {"link to itself", 0, 40000, {{0x0F, 2048}, {0xAF, 2111}, {0x05, 2048}}},
        // Wrapped in 32 bits this would lead back to the MBR.
        {"link that passes 2^32", 0x100000000 - 2048, 40000, {{0x0F, 2048}, {0xAF, 2111}, {0x05, 0x100000000}}},
        // A record past the disk's end is not read, though the file holds one there.
        {"link past the disk", 20000, 20000, {{0x0F, 2048}, {0xAF, 2111}, {0x05, 22048}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir own;
        MapImage d(own, 40000);
        mbrEntry(d, 0, 0, 0x0F, 2048, 30000);
        mbrEntry(d, 2048, 0, 0xAF, 63, 100);
        mbrEntry(d, 2048, 1, 0x05, c.linkRelative, 100);
        // Reached by the third link alone. Were it read despite the claimed 20000 sectors, a
        // second volume would be listed at 22111.
        mbrEntry(d, 22048, 0, 0xAF, 63, 100);
        auto media = d.media(c.claimedSectors);
        EXPECT_EQ(walk(*media), c.walked);
        expectRecords(*media, {{2111, 100, "Untitled 1"}});
    }
}

TEST_F(PartitionMapReaderTest, ChainThatComesBackAfterSeveralRecordsEnds)
{
    MapImage d(dir, 10000);
    mbrEntry(d, 0, 0, 0x05, 1000, 9000);
    for (uint32_t r = 0; r < 3; ++r) {
        uint64_t at = 1000 + r * 1000;
        mbrEntry(d, at, 0, 0xAF, 10, 5);
        // Links count from the extended start at 1000, so the records at 1000 and 2000 lead to
        // 2000 and 3000, and a link of 0 returns to 1000. Comparing with just the previous record
        // would not notice this loop.
        mbrEntry(d, at, 1, 0x05, r == 2 ? 0 : (r + 1) * 1000, 5); // the third links to the first
    }
    auto media = d.media();
    expectRecords(*media, {{1010, 5, "Untitled 1"}, {2010, 5, "Untitled 2"}, {3010, 5, "Untitled 3"}});
}

TEST_F(PartitionMapReaderTest, ExtendedSectorsAreFormedIn64Bits)
{
    // A logical partition near 2^32 sectors of a 3 TiB disk: base + offset passes 32 bits.
    const uint64_t sectors = 3ull << 31;
    MapImage d(dir, sectors);
    // The extended start still fits 32 bits, but 0xFFFFF000 + 0x2000 is 0x100001000. Cut to 32
    // bits it would be 0x1000, near the start of the disk.
    mbrEntry(d, 0, 0, 0x0F, 0xFFFFF000, 0x10000000);
    mbrEntry(d, 0xFFFFF000, 0, 0xAF, 0x2000, 100);
    mbrEntry(d, 0xFFFFF000, 1, 0x05, 0x3000, 100);
    // The suffix makes the sum 64 bits wide; without it the literal would wrap before the call.
    mbrEntry(d, 0xFFFFF000ull + 0x3000, 0, 0xAF, 63, 7);
    std::unique_ptr<DMedia> media;
    // Some file systems refuse a file this large, which says nothing about the reader, so the test
    // is skipped there.
    try {
        media = d.media();
    } catch (const std::exception&) {
        GTEST_SKIP() << "no sparse files of 3 TiB here";
    }
    expectRecords(*media, {{0x100001000ull, 100, "Untitled 1"}, {0x100002000ull + 63, 7, "Untitled 2"}});
}

// ---- GPT

TEST_F(PartitionMapReaderTest, GptListsHfsEntriesByTheirNamesAcrossGaps)
{
    // Empty entries must not end the walk: entries 10 and 127 come after gaps. Sizes include the
    // last sector, so 409640 to 500000 is 90361 sectors and 600001 to 600001 is one. The ranges
    // pass the image's 100000 sectors and are expected as written.
    MapImage d(dir, 100000);
    gptHeader(d, 2, 128, 128);
    gptEntry(d, 2, 128, 0, kEFISystemType, 40, 409639, u"EFI System Partition");
    gptEntry(d, 2, 128, 1, kHFSPlusType, 409640, 500000, u"Data");
    // Entries 2 to 9 empty, then two more HFS+ partitions, one in the array's third sector.
    gptEntry(d, 2, 128, 10, kHFSPlusType, 500001, 600000, u"After the gap");
    gptEntry(d, 2, 128, 127, kHFSPlusType, 600001, 600001, u"Last slot");
    auto media = d.media();
    expectRecords(
        *media, {{409640, 90361, "Data"}, {500001, 100000, "After the gap"}, {600001, 1, "Last slot"}});
}

TEST_F(PartitionMapReaderTest, GptNamesDecodeLenientlyAndStopAtTheFirstZeroUnit)
{
    MapImage d(dir, 1000);
    gptHeader(d, 2, 4, 128);
    // A surrogate without its partner cannot be decoded and becomes U+FFFD, the bytes EF BF BD in
    // UTF-8.
    gptEntry(d, 2, 128, 0, kHFSPlusType, 100, 199, std::u16string(u"Da\xD800ta"));
    // The length is given because a plain literal would stop at the zero unit and the "a" after it
    // would not be written.
    gptEntry(d, 2, 128, 1, kHFSPlusType, 200, 299, std::u16string(u"Dat\0a", 5));
    gptEntry(d, 2, 128, 2, kHFSPlusType, 300, 399, std::u16string(36, u'x'));
    gptEntry(d, 2, 128, 3, kHFSPlusType, 400, 499, u"");
    auto media = d.media();
    expectRecords(*media, {{100, 100, "Da\xEF\xBF\xBDta"}, {200, 100, "Dat"}, {300, 100, std::string(36, 'x')},
                              {400, 100, ""}});
}

TEST_F(PartitionMapReaderTest, GptEntrySizeMustBe128TimesAPowerOfTwoUpToTheSector)
{
    struct Case {
        uint32_t bytesPerSector;
        uint32_t entrySize;
        bool listed;
    };
    // Of the multiples, 384 fails because 3 is not a power of two; 1024 fails on 512-byte sectors
    // because an entry may not span them, while 4096 fits a 4096-byte sector.
    const Case cases[] = {{512, 128, true}, {512, 256, true}, {512, 512, true}, {4096, 4096, true},
        {512, 0, false}, {512, 64, false}, {512, 129, false}, {512, 384, false}, {512, 1024, false},
        {4096, 8192, false}, {512, 0x80000000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytesPerSector << " / " << c.entrySize);
        TempDir own;
        MapImage d(own, 1000, c.bytesPerSector);
        gptHeader(d, 2, 4, c.entrySize);
        // Where a walk with this size would look for entry 0 and entry 1.
        gptEntry(d, 2, 128, 0, kHFSPlusType, 100, 199, u"A");
        // The rejected sizes 129, 384, 1024 and 8192 also get a second entry, so a reader that
        // accepted them would list "B". Sizes under 128 would lay it over the first entry, and the
        // largest would put it far outside the image.
        if (c.entrySize >= 128 && c.entrySize < 65536)
            gptEntry(d, 2, c.entrySize, 1, kHFSPlusType, 200, 299, u"B");
        auto media = d.media();
        std::vector<Expected> expected;
        // For a size that is refused not even entry 0 is listed, though it lies at the same place
        // whatever the size.
        if (c.listed)
            expected = {{100, 100, "A"}, {200, 100, "B"}};
        expectRecords(*media, expected);
    }
}

TEST_F(PartitionMapReaderTest, GptEntryCountIsBoundedByTheDiskAndTheCeiling)
{
    struct Case {
        const char* name;
        uint32_t count;
        uint64_t arrayLBA;
        uint64_t claimedSectors;
        std::vector<Expected> expected;
    };
    // A 512-byte sector holds four entries, so entry 28 opens the array's eighth sector, 2 + 7 =
    // 9. A disk of 9 sectors ends with sector 8 and leaves entries 0 to 27 readable.
    const Case cases[] = {
        {"huge count", 0xFFFFFFFF, 2, 0, {{100, 100, "first"}, {300, 100, "last of the ceiling"}}},
        // The entries of sector 9 lie past a disk said to end there.
        {"array past the disk's end", 64, 2, 9, {{100, 100, "first"}}},
        {"array start past the disk", 4, 7000, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir own;
        MapImage d(own, 6000);
        gptHeader(d, c.arrayLBA, c.count, 128);
        gptEntry(d, c.arrayLBA, 128, 0, kHFSPlusType, 100, 199, u"first");
        gptEntry(d, c.arrayLBA, 128, 28, kHFSPlusType, 200, 299, u"in sector 9");
        // The last index within the ceiling must be listed and the next one, written just below,
        // must not.
        gptEntry(d, c.arrayLBA, 128, PartitionMapReader::kMaxGPTEntries - 1, kHFSPlusType, 300, 399,
            u"last of the ceiling");
        gptEntry(d, c.arrayLBA, 128, PartitionMapReader::kMaxGPTEntries, kHFSPlusType, 400, 499, u"beyond");
        std::vector<Expected> expected = c.expected;
        // True for the huge count alone: the second case claims a size and the third has just four
        // entries. The extra volume goes second because the list follows entry order.
        if (c.claimedSectors == 0 && c.count > 28 && !expected.empty())
            expected.insert(expected.begin() + 1, {200, 100, "in sector 9"});
        auto media = d.media(c.claimedSectors);
        expectRecords(*media, expected);
    }
}

TEST_F(PartitionMapReaderTest, GptEntryEndingBeforeItStartsIsPassedOver)
{
    MapImage d(dir, 1000);
    gptHeader(d, 2, 2, 128);
    // An end one before the start would give a size of 499 - 500 + 1 = 0; the entry is dropped and
    // the walk goes on to the next.
    gptEntry(d, 2, 128, 0, kHFSPlusType, 500, 499, u"backwards");
    gptEntry(d, 2, 128, 1, kHFSPlusType, 600, 699, u"good");
    auto media = d.media();
    expectRecords(*media, {{600, 100, "good"}});
}

TEST_F(PartitionMapReaderTest, GptOn4096ByteSectors)
{
    MapImage d(dir, 1000, 4096);
    gptHeader(d, 2, 128, 128);
    gptEntry(d, 2, 128, 0, kEFISystemType, 6, 76, u"EFI");
    // Entry 40 lies at byte 5120, past the first 4096-byte sector, so the reader must step by the
    // disk's sector size. Its size, 899 - 100 + 1 = 800, counts in those larger sectors.
    gptEntry(d, 2, 128, 40, kHFSPlusType, 100, 899, u"Big Sectors"); // second sector of the array
    auto media = d.media();
    expectRecords(*media, {{100, 800, "Big Sectors"}});
}

// ---- Apple partition map

TEST_F(PartitionMapReaderTest, ApmListsHfsAndHfsxEntriesAsAppleHfs)
{
    // The map itself is the first of its five entries, in sectors 1 to 5. Types are compared
    // whole, so "Apple_HFS+" is not taken for "Apple_HFS".
    MapImage d(dir, 10000);
    pmEntry(d, 1, 5, 1, 63, "Apple", "Apple_partition_map");
    pmEntry(d, 2, 5, 64, 1000, "Mac HD", "Apple_HFS");
    pmEntry(d, 3, 5, 1064, 1000, "Case Sensitive", "Apple_HFSX");
    pmEntry(d, 4, 5, 2064, 1000, "Windows", "DOS_FAT_32");
    pmEntry(d, 5, 5, 3064, 1000, "Almost", "Apple_HFS+");
    auto media = d.media();
    expectRecords(*media, {{64, 1000, "Mac HD"}, {1064, 1000, "Case Sensitive"}});
}

TEST_F(PartitionMapReaderTest, ApmNamesDecodeLenientlyUpToTheirField)
{
    MapImage d(dir, 100);
    pmEntry(d, 1, 3, 1, 2, "Apple", "Apple_partition_map");
    // The byte E9 alone is not valid UTF-8 and is replaced by U+FFFD instead of emptying the name.
    pmEntry(d, 2, 3, 10, 20, "Caf\xE9", "Apple_HFS");
    // A name that fills its field has no terminator: the type's bytes follow it.
    pmEntry(d, 3, 3, 30, 20, std::string(32, 'n'), "Apple_HFS");
    auto media = d.media();
    expectRecords(*media, {{10, 20, "Caf\xEF\xBF\xBD"}, {30, 20, std::string(32, 'n')}});
}

TEST_F(PartitionMapReaderTest, ApmCountIsBoundedByTheDisk)
{
    MapImage d(dir, 8);
    // The count alone would send the walk far past the 8 sectors. Sectors 2 to 6 are blank and
    // must be passed over, since the entry in sector 7 is expected.
    pmEntry(d, 1, 0xFFFFFFFF, 1, 7, "Apple", "Apple_partition_map");
    pmEntry(d, 7, 0xFFFFFFFF, 100, 50, "Last", "Apple_HFS");
    auto media = d.media();
    expectRecords(*media, {{100, 50, "Last"}});
    // A disk said to end before sector 7 leaves that entry out.
    auto shorter = d.media(7);
    expectRecords(*shorter, {});
}

// ---- initialize

TEST_F(PartitionMapReaderTest, MapKindComesFromTheFirstTwoSectors)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*write)(MapImage&);
        std::vector<Expected> expected;
    };
    const Case cases[] = {
        {"no map", [](MapImage&) {}, {}},
        {"boot signature without entries", [](MapImage& d) { bootSignature(d, 0); }, {}},
        // A protective MBR entry means GPT even when an HFS entry stands beside it.
        {"protective MBR",
            [](MapImage& d) {
                gptHeader(d, 2, 4, 128);
                gptEntry(d, 2, 128, 0, kHFSPlusType, 100, 199, u"GPT");
                // Goes into slot 1, beside the protective entry in slot 0, and must not appear in
                // the result.
                mbrEntry(d, 0, 1, 0xAF, 300, 10);
            },
            {{100, 100, "GPT"}}},
        // A boot signature wins over an Apple map.
        {"MBR beside an Apple map",
            [](MapImage& d) {
                mbrEntry(d, 0, 0, 0xAF, 300, 10);
                pmEntry(d, 1, 2, 1, 2, "Apple", "Apple_partition_map");
                pmEntry(d, 2, 2, 100, 10, "APM", "Apple_HFS");
            },
            {{300, 10, "Untitled 1"}}},
        {"Apple map",
            [](MapImage& d) {
                pmEntry(d, 1, 2, 1, 2, "Apple", "Apple_partition_map");
                pmEntry(d, 2, 2, 100, 10, "APM", "Apple_HFS");
            },
            {{100, 10, "APM"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir own;
        MapImage d(own, 1000);
        c.write(d);
        auto media = d.media();
        expectRecords(*media, c.expected);
    }
}

TEST_F(PartitionMapReaderTest, CallerGetsCopiesAndASecondRunDoesNotDouble)
{
    MapImage d(dir, 1000);
    mbrEntry(d, 0, 0, 0xAF, 100, 10);
    auto media = d.media();
    ArrayRef list = Array::make();
    media->initialize(list);
    ASSERT_EQ(list->count(), 1u);
    // Changes the caller's record to show that the media's own one is a separate dictionary.
    list->objectAtIndex(0).dict()->setObject(Value::integer(512), "Preferred Block Size");
    ASSERT_EQ(media->volumePMArray->count(), 1u);
    EXPECT_FALSE(media->volumePMArray->objectAtIndex(0).dict()->contains("Preferred Block Size"));
    // The second run rebuilds the media's array, which stays at one record, but appends to the
    // caller's list, which grows to two.
    media->initialize(list);
    EXPECT_EQ(media->volumePMArray->count(), 1u);
    EXPECT_EQ(list->count(), 2u);
}

TEST_F(PartitionMapReaderTest, UnusableSectorSizeOrUnreadableDiskGivesNothing)
{
    MapImage d(dir, 1000);
    mbrEntry(d, 0, 0, 0xAF, 100, 10);
    // Called for its side effect: it writes the image and sets the path used below.
    d.media();
    DMedia noSectorSize(d.path(), 0, 1000);
    ArrayRef list = Array::make();
    noSectorSize.initialize(list);
    EXPECT_EQ(list->count(), 0u);
    // With no sector size a start sector cannot be turned into a byte position, so the type stays
    // unknown.
    EXPECT_EQ(noSectorSize.fatFileSystemDetermination(Dict::make({{"Volume Start", Value::integer(0)}})), "-");

    DMedia missing(dir.file("gone.img"), 512, 1000);
    controller.listPaths({missing.path});
    missing.initialize(list);
    EXPECT_EQ(list->count(), 0u);
}

// ---- FAT type of a partition

TEST_F(PartitionMapReaderTest, FatTypeIsReadAtTheRecordsStart)
{
    for (uint32_t bytesPerSector : {512u, 4096u, 65536u}) {
        SCOPED_TRACE(bytesPerSector);
        TempDir own;
        MapImage d(own, 200, bytesPerSector);
        // A FAT16 boot sector (4,085 clusters) at sector 100, a FAT12 one (4,080) at sector 0.
        for (auto [sector, total] : {std::pair<uint64_t, uint32_t>{100, 4124}, {0, 4119}}) {
            // These fields count in 512-byte sectors whatever the disk's own size. One reserved
            // sector, two FATs of 12 and 224 root entries of 32 bytes (14 sectors) take 39,
            // leaving 4124 - 39 = 4085 clusters or 4119 - 39 = 4080. FAT12 ends below 4085, so the
            // two lie on either side of the limit.
            d.le(sector, 11, 512, 2);
            d.bytes(sector, 13, {1});
            d.le(sector, 14, 1, 2);
            d.bytes(sector, 16, {2});
            d.le(sector, 17, 224, 2);
            d.le(sector, 19, total, 2);
            d.le(sector, 22, 12, 2);
        }
        auto media = d.media();
        // The start is multiplied by the disk's sector size: on 4096-byte sectors, sector 100 is
        // byte 409600.
        EXPECT_EQ(media->fatFileSystemDetermination(Dict::make({{"Volume Start", Value::unsignedInteger(100)}})),
            "FAT16");
        EXPECT_EQ(media->fatFileSystemDetermination(Dict::make({{"Volume Start", Value::unsignedInteger(0)}})),
            "FAT12");
        // Sector 150 is blank, and without a boot sector the answer is "-".
        EXPECT_EQ(media->fatFileSystemDetermination(Dict::make({{"Volume Start", Value::unsignedInteger(150)}})),
            "-");
    }
}

} // namespace
