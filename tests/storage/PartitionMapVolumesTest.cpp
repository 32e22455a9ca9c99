/*
 * Checks which HFS volumes DMedia lists from MBR, GPT and Apple partition maps, at what start and
 * size, and under which name. A test describes partitions to a builder, writes the image, opens it
 * as a DMedia, and compares the listed rows with the layout the builder returned. A volume that
 * can be read gives its own name; otherwise the row falls back to the wrapper's name, the map's
 * name or a numbered "Untitled". FAT partitions stay out of the rows and are identified by a
 * separate call on their start sector. Checks on DMedia's own fields come after the listing,
 * because the listing is what fills them.
 */
#include "DMedia.h"
#include "DevicePolicy.h"
#include "DiskImageBuilder.h"
#include "ExternalTool.h"
#include "FixtureFiles.h"
#include "PartitionMapReader.h"
#include "RecordingController.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Partition maps made by the partitioning tools and the image builder, with real volumes
// in them, read through DMedia's reads of the image file.

namespace {

// Returned by value, so a test can rename, damage or resize its own builder without touching
// another partition's volume.
HfsImageBuilder volume(const std::string& name)
{
    HfsImageBuilder b;
    b.setVolumeName(name);
    b.addFolder(HfsImageBuilder::root, "Documents");
    b.addFile(HfsImageBuilder::root, "inside.txt", {'o', 'k'});
    return b;
}

// Start and size count sectors of the image's own sector size, so the same volume has smaller
// numbers on a 4096-byte disk than on a 512-byte one.
struct Row {
    uint64_t start;
    uint64_t size;
    std::string name;
};

// The image-file policy is set through static calls, not held by the fixture, so TearDown has to
// switch it off again or the setting would carry over into tests that run later in the same
// process.
class PartitionMapVolumes : public ::testing::Test {
protected:
    void SetUp() override { DevicePolicy::setAcceptImageFiles(true); }
    void TearDown() override { DevicePolicy::setAcceptImageFiles(false); }

    // Sector size and count come from the builder's layout rather than from the file, so a
    // 4096-byte image is opened with 4096-byte sectors.
    std::unique_ptr<DMedia> diskOf(const std::string& path, const DiskImageLayout& layout)
    {
        auto m = std::make_unique<DMedia>(path, layout.sectorSize, layout.sectors);
        controller.listPaths({path});
        return m;
    }

    // Runs the real listing, then flattens its dictionaries into plain rows in list order. The
    // call also leaves state in the media, which some tests inspect afterwards.
    static std::vector<Row> rows(DMedia& media)
    {
        ArrayRef list = Array::make();
        media.initialize(list);
        std::vector<Row> out;
        for (const Value& v : list->items())
            out.push_back({v.dict()->uint64ForKey("Volume Start"), v.dict()->uint64ForKey("Volume Size In Sectors"),
                v.dict()->stringForKey("Volume Name")});
        return out;
    }

    // A FAT volume made by mkfs.fat, of the given FAT size, in KiB.
    std::string fatVolume(const char* fatSize, const char* kib)
    {
        std::string path = dir.file(std::string("fat") + fatSize + ".img");
        // mkfs.fat -C refuses to create a file that already exists, and the path depends on the
        // FAT size alone, so a second call for the same size in one test would fail without this.
        std::filesystem::remove(path);
        // One sector per cluster lets small images hold enough clusters for the requested type:
        // 40960 KiB is 81920 sectors, which leaves more than the 65525 clusters FAT32 needs. 2048
        // KiB is 4096 sectors, which after the FATs and root directory stays under FAT12's limit
        // of 4085.
        ExternalTool::Result r = ExternalTool::run({"mkfs.fat", "-C", "-F", fatSize, "-s", "1", "-n", "DOSVOL", path, kib});
        EXPECT_TRUE(r.ok()) << r.err;
        return path;
    }

    RecordingController controller;
    TempDir dir;
};

void expectRows(const std::vector<Row>& got, const std::vector<Row>& expected)
{
    // Stops this helper before the loop could index past the shorter list. It returns from the
    // helper alone, so the calling test still runs its remaining checks.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].start, expected[i].start);
        EXPECT_EQ(got[i].size, expected[i].size);
        EXPECT_EQ(got[i].name, expected[i].name);
    }
}

// ---- the shared image with a chain of extended boot records

TEST_F(PartitionMapVolumes, ExtendedChainOfTheSharedImageGivesTheListedPartitions)
{
    VYN_NEEDS_SHARED_FIXTURES();
    std::filesystem::path image =
        FixtureFiles::unzip("mbr-extended-partitions.zip", "1-extend-part/ext-part-test-2.dd", dir.path());
    // Must come before file_size, which throws for a path that does not exist.
    ASSERT_FALSE(image.empty());
    DMedia media(image.string(), 512, std::filesystem::file_size(image) / 512);

    struct Listed {
        int64_t type;
        uint64_t start;
        uint64_t size;
    };
    // The layout its index.html gives: four primary entries, then the two extended tables,
    // the first of which holds a third entry most tools ignore.
    const std::vector<Listed> listed = {{0x04, 63, 52353}, {0x04, 52416, 52416}, {0x04, 104832, 52416},
        {0x05, 157248, 155232}, {0x04, 157311, 52353}, {0x04, 209727, 52353}, {0x05, 262080, 50400},
        {0x06, 262143, 50337}};
    // The starts are absolute, although extended tables store them relative. The first table sits
    // at 157248, so its first partition is 157248 + 63 = 157311, and the second table is at 157248
    // + 104832 = 262080, giving 262080 + 63 = 262143 for the last entry.
    ArrayRef entries = PartitionMapReader(media).mbrEntryList();
    ASSERT_EQ(entries->count(), listed.size());
    for (size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(i);
        DictRef e = entries->objectAtIndex(i).dict();
        EXPECT_EQ(e->int64ForKey("System ID"), listed[i].type);
        EXPECT_EQ(e->uint64ForKey("Relative Sector"), listed[i].start);
        EXPECT_EQ(e->uint64ForKey("Number Of Sectors"), listed[i].size);
        // Type 0x05 entries point at another table, not at a file system, so there is no FAT to
        // identify there.
        if (listed[i].type != 0x05) {
            EXPECT_EQ(media.fatFileSystemDetermination(
                          Dict::make({{"Volume Start", Value::unsignedInteger(listed[i].start)}})),
                "FAT16");
        }
    }
    EXPECT_TRUE(rows(media).empty()) << "no HFS partition among them";
    EXPECT_TRUE(controller.alerts().empty());
}

// ---- each kind of map with HFS+ and FAT partitions

TEST_F(PartitionMapVolumes, MbrNamesHfsPartitionsByTheirVolumesAndPassesFatOnes)
{
    if (!ExternalTool::allAvailable({"sfdisk", "mkfs.fat"}))
        GTEST_SKIP() << "sfdisk (fdisk) and mkfs.fat (dosfstools) are needed";
    DiskImageBuilder d(PartitionScheme::Mbr, 131072);
    d.add({.kind = PartitionKind::Hfs, .sectors = 20480, .hfs = volume("First")});
    d.add({.kind = PartitionKind::Fat16, .sectors = 16384, .file = fatVolume("16", "8192")});
    d.add({.kind = PartitionKind::Hfs, .sectors = 20480, .logical = true, .hfs = volume("Logical One")});
    d.add({.kind = PartitionKind::Fat12, .sectors = 4096, .logical = true, .file = fatVolume("12", "2048")});
    HfsImageBuilder unreadable = volume("Never Seen");
    // With its header gone the volume's name cannot be read; if "Never Seen" turned up in a row,
    // the damage would have been missed.
    unreadable.damage().destroyPrimaryHeader();
    d.add({.kind = PartitionKind::Hfs, .sectors = 20480, .logical = true, .hfs = unreadable});
    std::string path = dir.file("mbr.img");
    DiskImageLayout l = d.build(path);
    auto media = diskOf(path, l);

    const auto& p = l.partitions;
    // Layout indexes follow the order of the add calls, so 1 and 3 are the FAT partitions left
    // out. An MBR entry has no name field, so the damaged volume, fifth added but third in the
    // rows, gets a generated name.
    expectRows(rows(*media), {{p[0].start, 20480, "First"}, {p[2].start, 20480, "Logical One"},
                                 {p[4].start, 20480, "Untitled 3"}});
    EXPECT_EQ(media->fatFileSystemDetermination(Dict::make({{"Volume Start", Value::unsignedInteger(p[1].start)}})),
        "FAT16");
    EXPECT_EQ(media->fatFileSystemDetermination(Dict::make({{"Volume Start", Value::unsignedInteger(p[3].start)}})),
        "FAT12");
    EXPECT_TRUE(controller.alerts().empty());
}

TEST_F(PartitionMapVolumes, GptNamesHfsPartitionsByTheirVolumesAcrossAGap)
{
    if (!ExternalTool::allAvailable({"sgdisk", "mkfs.fat"}))
        GTEST_SKIP() << "sgdisk (gdisk) and mkfs.fat (dosfstools) are needed";
    DiskImageBuilder d(PartitionScheme::Gpt, 262144);
    d.add({.kind = PartitionKind::Hfs, .sectors = 20480, .name = "Mac HD", .hfs = volume("Alpha")});
    d.add({.kind = PartitionKind::Fat32, .sectors = 81920, .name = "Data", .file = fatVolume("32", "40960")});
    // Entries 3 and 4 stay empty.
    d.add({.kind = PartitionKind::HfsX, .sectors = 20480, .name = "Map Name", .number = 5,
        .hfs = volume("After The Gap").setKind(HfsKind::HfsX)});
    HfsImageBuilder unreadable = volume("Never Seen");
    unreadable.damage().destroyPrimaryHeader();
    d.add({.kind = PartitionKind::Hfs, .sectors = 20480, .name = "Kept Name", .hfs = unreadable});
    std::string path = dir.file("gpt.img");
    DiskImageLayout l = d.build(path);
    auto media = diskOf(path, l);

    const auto& p = l.partitions;
    // The third partition added sits in entry 5, so listing must carry on past the empty entries
    // to reach it and the one after. A GPT entry does hold a name, which is what the damaged
    // volume keeps.
    expectRows(rows(*media),
        {{p[0].start, 20480, "Alpha"}, {p[2].start, 20480, "After The Gap"}, {p[3].start, 20480, "Kept Name"}});
    EXPECT_EQ(media->fatFileSystemDetermination(Dict::make({{"Volume Start", Value::unsignedInteger(p[1].start)}})),
        "FAT32");
}

TEST_F(PartitionMapVolumes, AppleMapNamesHfsAndHfsxPartitionsByTheirVolumes)
{
    if (!ExternalTool::allAvailable({"mkfs.fat"}))
        GTEST_SKIP() << "mkfs.fat (dosfstools) is needed";
    for (uint32_t sectorSize : {512u, 4096u}) {
        SCOPED_TRACE(sectorSize);
        // 2048 sectors at 512 bytes, 256 at 4096. Sizing by MiB keeps the partitions equal in
        // bytes, so ten MiB is 20480 or 2560 sectors.
        const uint64_t perMiB = (1 << 20) / sectorSize;
        DiskImageBuilder d(PartitionScheme::Apm, 64 * perMiB, sectorSize);
        d.add({.kind = PartitionKind::Hfs, .sectors = 10 * perMiB, .name = "Macintosh HD", .hfs = volume("Mac")});
        d.add({.kind = PartitionKind::HfsX, .sectors = 10 * perMiB, .name = "Case",
            .hfs = volume("Sensitive").setKind(HfsKind::HfsX)});
        d.add({.kind = PartitionKind::Fat12, .sectors = 2 * perMiB, .name = "Stick", .file = fatVolume("12", "2048")});
        HfsImageBuilder unreadable = volume("Never Seen");
        unreadable.damage().destroyPrimaryHeader();
        d.add({.kind = PartitionKind::Hfs, .sectors = 10 * perMiB, .name = "Kept Name", .hfs = unreadable});
        std::string path = dir.file("apm.img");
        DiskImageLayout l = d.build(path);
        auto media = diskOf(path, l);

        const auto& p = l.partitions;
        expectRows(rows(*media), {{p[0].start, 10 * perMiB, "Mac"}, {p[1].start, 10 * perMiB, "Sensitive"},
                                     {p[3].start, 10 * perMiB, "Kept Name"}});
        EXPECT_EQ(
            media->fatFileSystemDetermination(Dict::make({{"Volume Start", Value::unsignedInteger(p[2].start)}})),
            "FAT12");
    }
}

// ---- HFS wrappers in an Apple map

TEST_F(PartitionMapVolumes, HfsWrapperIsNamedByItsEmbeddedVolumeOnAnySectorSize)
{
    // Each case pairs one wrapper condition with the name expected: the embedded volume's when it
    // can be read, otherwise the wrapper's, and in no case the map's.
    struct Case {
        const char* name;
        uint32_t sectorSize;
        HfsKind kind;
        bool destroyEmbedded;
        bool plainHfs; // no embedded signature in the master directory block
        const char* expected;
    };
    const Case cases[] = {
        {"wrapped HFS+", 512, HfsKind::HfsPlus, false, false, "Inside"},
        {"wrapped HFS+, 4096-byte sectors", 4096, HfsKind::HfsPlus, false, false, "Inside"},
        {"wrapped HFSX", 512, HfsKind::HfsX, false, false, "Inside"},
        {"embedded volume unreadable", 512, HfsKind::HfsPlus, true, false, "Outer"},
        {"plain HFS", 4096, HfsKind::HfsPlus, false, true, "Outer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HfsImageBuilder b = volume("Inside");
        b.setKind(c.kind).setSectorSize(c.sectorSize).setVolumeBytes(4 << 20);
        b.enableWrapper({.name = "Outer"});
        if (c.destroyEmbedded)
            b.damage().destroyPrimaryHeader();
        std::vector<uint8_t> wrapped;
        HfsImageLayout v = b.build(wrapped);
        // Done on the finished bytes, since the builder writes the signature. The master directory
        // block starts at byte 1024 and its embedded signature at offset 124, so bytes 1148 and
        // 1149 are cleared. The embedded volume itself remains, but nothing announces it.
        if (c.plainHfs)
            std::fill_n(wrapped.begin() + 1024 + 124, 2, 0);

        // Rounds up so a partial last sector still gets room: 4194305 bytes at 4096 per sector
        // give 1025, not 1024.
        const uint64_t sectors = (wrapped.size() + c.sectorSize - 1) / c.sectorSize;
        DiskImageBuilder d(PartitionScheme::Apm, sectors + 4096, c.sectorSize);
        d.add({.kind = PartitionKind::Hfs, .sectors = sectors, .name = "Map Name", .bytes = wrapped});
        std::string path = dir.file("wrapped.img");
        DiskImageLayout l = d.build(path);
        auto media = diskOf(path, l);

        expectRows(rows(*media), {{l.partitions[0].start, sectors, c.expected}});
        // Also holds for the unreadable embedded volume: its start stays recorded even though the
        // row takes the wrapper's name.
        if (!c.plainHfs) {
            EXPECT_EQ(media->HPlusVolStart, l.partitions[0].start + v.volumeStartSector())
                << "the embedded start, formed in bytes";
        }
    }
}

// ---- what the naming leaves in the DMedia

TEST_F(PartitionMapVolumes, NamingFillsTheVolumesBookkeepingWithCatalogOverflowExtents)
{
    HfsImageBuilder b = volume("Fragmented");
    // A volume header has room for eight extents per file, so twelve fragments push four into the
    // extents-overflow tree, and the catalog cannot be fully mapped without reading that tree.
    b.setNodeSize(HfsTree::Catalog, 4096).setFileFragments(HfsTree::Catalog, 12);
    DiskImageBuilder d(PartitionScheme::Apm, 65536);
    d.add({.kind = PartitionKind::Hfs, .sectors = 40960, .name = "Map Name", .hfs = b});
    std::string path = dir.file("apm.img");
    DiskImageLayout l = d.build(path);
    auto media = diskOf(path, l);

    expectRows(rows(*media), {{l.partitions[0].start, 40960, "Fragmented"}});
    const HfsImageLayout& v = *l.partitions[0].hfs;
    EXPECT_EQ(media->HPlusVolStart, l.partitions[0].start);
    // DMedia keeps block and node sizes in 512-byte units, so the 4096-byte catalog node set above
    // is expected as 8.
    EXPECT_EQ(media->blockSize, int32_t(v.blockSize / 512));
    EXPECT_EQ(media->catNodeSize, 8);
    EXPECT_EQ(media->catRootNode, v.catalog.rootNode);
    EXPECT_EQ(media->firstLeafNode, v.catalog.firstLeafNode);
    EXPECT_EQ(media->extRootNode, v.extentsTree.rootNode);
    ASSERT_EQ(media->catalogExt.size(), v.catalog.extents.size()) << "eight from the header, four from the tree";
    for (size_t i = 0; i < v.catalog.extents.size(); ++i)
        EXPECT_EQ(media->catalogExt[i], Extent(v.catalog.extents[i].startBlock, v.catalog.extents[i].blockCount));
}

TEST_F(PartitionMapVolumes, DamagedCatalogsKeepTheMapName)
{
    struct Case {
        const char* name;
        void (*damage)(HfsImageBuilder&);
    };
    // Each case breaks one field the name lookup depends on. A header node normally has three
    // records, so 2 is wrong; 0xFFF0 and 0xFFFF lie beyond the largest node of 32768 bytes.
    const Case cases[] = {
        {"catalog header node", [](HfsImageBuilder& b) { b.damage().setRecordCount(HfsTree::Catalog, HfsNodeRef::header(), 2); }},
        {"first leaf's record offset",
            [](HfsImageBuilder& b) { b.damage().setRecordOffset(HfsTree::Catalog, HfsNodeRef::leaf(0), 0, 0xFFF0); }},
        {"first leaf's key length",
            [](HfsImageBuilder& b) { b.damage().setKeyLength(HfsTree::Catalog, HfsNodeRef::leaf(0), 0, 0xFFFF); }},
        {"first leaf's record count",
            [](HfsImageBuilder& b) { b.damage().setRecordCount(HfsTree::Catalog, HfsNodeRef::leaf(0), 0xFFFF); }},
        {"no catalog extents",
            [](HfsImageBuilder& b) {
                // The catalog's fork data fills bytes 272 to 351 of the header, and its eight
                // extents begin 16 bytes in. Clearing just those leaves the recorded sizes in
                // place, so the file claims a length but has no blocks.
                b.damage().editPrimaryHeader([](std::span<uint8_t> h) { std::fill(h.begin() + 272 + 16, h.begin() + 352, 0); });
            }},
        {"no extents-overflow extents",
            [](HfsImageBuilder& b) {
                // The same edit for the extents-overflow file, whose fork data fills bytes 192 to
                // 271.
                b.damage().editPrimaryHeader([](std::span<uint8_t> h) { std::fill(h.begin() + 192 + 16, h.begin() + 272, 0); });
            }},
        {"catalog node size below a sector",
            [](HfsImageBuilder& b) {
                // The node size is a big-endian field 18 bytes into the header record, which
                // follows the 14-byte node descriptor. 0x0100 is 256 bytes, which becomes 0 when
                // divided into 512-byte sectors.
                b.damage().editNode(HfsTree::Catalog, HfsNodeRef::header(), [](std::span<uint8_t> n) {
                    n[14 + 18] = 0x01;
                    n[14 + 19] = 0x00;
                });
            }},
        {"block size below a sector",
            [](HfsImageBuilder& b) {
                // Bytes 40 to 43 hold the allocation block size; zero would turn every block
                // position into the same offset.
                b.damage().editPrimaryHeader([](std::span<uint8_t> h) { std::fill(h.begin() + 40, h.begin() + 44, 0); });
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HfsImageBuilder b = volume("Never Seen");
        // Damage goes in before the builder is handed to the partition, so the image is written
        // with it.
        c.damage(b);
        DiskImageBuilder d(PartitionScheme::Apm, 65536);
        d.add({.kind = PartitionKind::Hfs, .sectors = 20480, .name = "Kept Name", .hfs = b});
        std::string path = dir.file("apm.img");
        DiskImageLayout l = d.build(path);
        auto media = diskOf(path, l);
        expectRows(rows(*media), {{l.partitions[0].start, 20480, "Kept Name"}});
    }
}

} // namespace
