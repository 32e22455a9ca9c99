/*
 * Tests the checks that read the start of a disk to tell HFS+, HFSX and FAT volumes apart, and the
 * one that relabels the volume lying on a whole FAT disk. Most tests build an image in memory, add
 * it to a fake device under a path, and hand the checks a record with that path and a sector size.
 * Answers come back as a dictionary, a flag or a type name, while the whole-disk check writes its
 * findings into the volume records it is given. The last test repeats the FAT checks on image
 * files made by mkfs.fat.
 */
#include "DevicePolicy.h"
#include "ExternalTool.h"
#include "FatBootSectorImage.h"
#include "HfsImageBuilder.h"
#include "InMemoryDevice.h"
#include "RecordingController.h"
#include "TempDir.h"
#include "ValuePrinter.h"
#include "VolumeFileSystemChecks.h"

#include "BigEndianBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using B = BigEndianBytes;

// Serves for drives and volumes alike, as the checks find their bytes by path and sector size.
// Tests pass sizes such as 0 or 1000 to make a check refuse the record.
DictRef record(const std::string& path, uint64_t bytesPerSector = 512)
{
    return Dict::make({{"Path", path}, {"Preferred Block Size", Value::unsignedInteger(bytesPerSector)}});
}

// The controller's read with nothing shown; every test ends with no alert.
class VolumeChecksTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(controller.alerts().empty()) << "the checks show nothing"; }

    // No check takes a controller as an argument; they read through the one that exists while they
    // run. It is therefore needed even in tests that never name it.
    RecordingController controller;
    InMemoryDevice device;
};

// One image and the answer expected for it. The builder gets sectorSize before setUp runs, and
// support is 1 in just those cases where journaled is "Yes".
struct HfsCase {
    const char* what;
    std::function<void(HfsImageBuilder&)> setUp;
    uint32_t sectorSize;
    const char* content;
    const char* journaled;
    int64_t support;
    // Makes GoogleTest show a failing case by its text instead of by its raw bytes.
    friend void PrintTo(const HfsCase& c, std::ostream* os) { *os << c.what; }
};

class CheckForJournal : public VolumeChecksTest, public ::testing::WithParamInterface<HfsCase> {};

TEST_P(CheckForJournal, ReadsTheHeaderWhereverTheVolumeStarts)
{
    const HfsCase& c = GetParam();
    HfsImageBuilder b;
    b.setSectorSize(c.sectorSize);
    c.setUp(b);
    std::vector<uint8_t> image;
    HfsImageLayout layout = b.build(image);
    device.add("/dev/sdz1", image);

    DictRef answer = VolumeFileSystemChecks::checkForJournal(record("/dev/sdz1", c.sectorSize));
    ASSERT_TRUE(answer);
    // The whole dictionary is compared, so a missing or additional key fails as well. The expected
    // start comes from the layout the builder reports, which keeps it right for wrapped volumes
    // and for both sector sizes.
    EXPECT_EQ(Value(answer), Value(Dict::make({{"HFSVolumeStart", Value::unsignedInteger(layout.volumeStartSector())},
                                 {"Content", c.content}, {"journaled", c.journaled},
                                 {"supportFileSystemRecovery", Value::integer(c.support)}})));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Volumes, CheckForJournal, ::testing::Values(
    HfsCase{"journaled HFS+", [](HfsImageBuilder& b) { b.enableJournal(); }, 512, "Apple_HFS", "Yes", 1},
    HfsCase{"plain HFS+", [](HfsImageBuilder&) {}, 512, "Apple_HFS", "No", 0},
    HfsCase{"HFSX", [](HfsImageBuilder& b) { b.setKind(HfsKind::HfsX); }, 512, "Apple_HFSX", "No", 0},
    HfsCase{"journaled HFSX, 4096-byte sectors", [](HfsImageBuilder& b) { b.setKind(HfsKind::HfsX).enableJournal(); }, 4096, "Apple_HFSX", "Yes", 1},
    HfsCase{"wrapped HFS+", [](HfsImageBuilder& b) { b.enableWrapper(); }, 512, "Apple_HFS", "No", 0},
    HfsCase{"wrapped journaled HFS+, 4096-byte sectors", [](HfsImageBuilder& b) { b.enableJournal().enableWrapper(); }, 4096, "Apple_HFS", "Yes", 1},
    HfsCase{"wrapped HFSX", [](HfsImageBuilder& b) { b.setKind(HfsKind::HfsX).enableWrapper(); }, 512, "Apple_HFSX", "No", 0}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "wrapped
        // HFS+" becomes "wrapped_HFS_". Two case texts must not become equal this way, since names
        // in a suite have to be unique. The cast is needed because isalnum is undefined for
        // negative char values.
        std::string name;
        for (char ch : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });
// clang-format on

TEST_F(VolumeChecksTest, TheEmbeddedVolumeStartCountsTheWrappersFirstBlockIn512ByteUnits)
{
    HfsImageBuilder b;
    // The first block lies at 6 * 512 = 3072 bytes and the embedded volume 2 * 4096 = 8192 bytes
    // further on. That is byte 11264, or sector 22 of 512 bytes.
    b.enableWrapper({.allocationBlockSize = 4096, .embedStartBlock = 2, .firstBlockSector = 6});
    std::vector<uint8_t> image;
    b.build(image);
    device.add("/dev/sdz", image);
    DictRef answer = VolumeFileSystemChecks::checkForJournal(record("/dev/sdz"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->uint64ForKey("HFSVolumeStart"), 22u) << "2 blocks of 4096 bytes past sector 6";
    EXPECT_EQ(answer->stringForKey("Content"), "Apple_HFS");

    // On 4096-byte sectors drAlBlSt still counts 512-byte units: sector 8 of 512 bytes is
    // byte 4096, and two blocks on lies sector 3 of 4096 bytes, not sector 10.
    HfsImageBuilder large;
    large.setSectorSize(4096).enableWrapper({.allocationBlockSize = 4096, .embedStartBlock = 2, .firstBlockSector = 8});
    image.clear();
    large.build(image);
    device.add("/dev/sdy", image);
    answer = VolumeFileSystemChecks::checkForJournal(record("/dev/sdy", 4096));
    ASSERT_TRUE(answer);
    // The answer is in the disk's own sectors: (8 * 512 + 2 * 4096) / 4096 = 12288 / 4096 = 3.
    EXPECT_EQ(answer->uint64ForKey("HFSVolumeStart"), 3u);
    EXPECT_EQ(answer->stringForKey("Content"), "Apple_HFS");
}

// A sector that can be read but holds no known signature still gives an answer, with "-" as
// content. A null answer is kept for failed reads and unusable records.
TEST_F(VolumeChecksTest, AnUnknownSignatureGivesNoContentAndTheJournaledKeysFromTheBytesThere)
{
    std::vector<uint8_t> zeros(8192, 0);
    device.add("/dev/zero-disk", zeros);
    std::vector<uint8_t> flagged = zeros;
    // The volume header starts at byte 1024 and its attributes lie 4 bytes in, where 0x2000 is the
    // journaled bit. The signature stays zero, so this shows that the journal keys are filled
    // without looking at it.
    B::put32(flagged, 1028, 0x2000);
    device.add("/dev/flagged", flagged);

    // Turns a null answer into the text "nil", so it fails the comparison with something readable.
    auto answer = [](DictRef a) { return a ? Value(a) : Value("nil"); };
    EXPECT_EQ(answer(VolumeFileSystemChecks::checkForJournal(record("/dev/zero-disk"))),
        Value(Dict::make({{"HFSVolumeStart", Value::unsignedInteger(0)}, {"Content", "-"}, {"journaled", "No"},
            {"supportFileSystemRecovery", Value::integer(0)}})));
    EXPECT_EQ(answer(VolumeFileSystemChecks::checkForJournal(record("/dev/flagged"))),
        Value(Dict::make({{"HFSVolumeStart", Value::unsignedInteger(0)}, {"Content", "-"}, {"journaled", "Yes"},
            {"supportFileSystemRecovery", Value::integer(1)}})));
}

TEST_F(VolumeChecksTest, UnreadableDevicesGiveNoAnswer)
{
    HfsImageBuilder b;
    b.enableWrapper();
    std::vector<uint8_t> image;
    HfsImageLayout layout = b.build(image);
    device.add("/dev/wrapped", image);
    // The wrapper itself stays readable. The check gets as far as locating the embedded volume and
    // fails on the read of that volume's header.
    device.failBytes("/dev/wrapped", layout.volumeOffset, 512);
    // The same image without a failing range. The last line of the test reads it with 512-byte
    // sectors, which shows that the two refused sizes, and not the image, cause the null answers
    // below.
    device.add("/dev/hfs", image);

    // The size 1 << 40 does not fit in 32 bits and would become 0 if it were cut down, so it must
    // be refused before any narrowing. The last case passes a null record, which must give null
    // and not be dereferenced.
    struct Case {
        const char* what;
        DictRef volume;
    } cases[] = {
        {"missing device", record("/dev/gone")},
        {"embedded volume unreadable", record("/dev/wrapped")},
        {"no sector size", record("/dev/hfs", 0)},
        {"sector size no read accepts", record("/dev/hfs", 1000)},
        {"sector size far too large", record("/dev/hfs", uint64_t(1) << 40)},
        {"no record", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VolumeFileSystemChecks::checkForJournal(c.volume), nullptr) << c.what;
    EXPECT_TRUE(VolumeFileSystemChecks::checkForJournal(record("/dev/hfs")));
}

TEST_F(VolumeChecksTest, ChecksReadThroughTheController)
{
    // Built after the fixture's controller, this one takes over the reads while it exists. It
    // counts the calls and refuses each of them.
    class Refusing : public RecordingController {
    public:
        bool readSaveSector(uint64_t, uint32_t, uint32_t, std::span<uint8_t>, const std::string&) override
        {
            ++reads;
            return false;
        }
        int reads = 0;
    } refusing;
    // The image is a good FAT16 disk, so the negative answers below can only come from the refused
    // reads.
    device.add("/dev/sdz", FatBootSectorImage::fat16().bytes());
    EXPECT_FALSE(VolumeFileSystemChecks::isVolumeFAT(record("/dev/sdz")));
    EXPECT_EQ(VolumeFileSystemChecks::fatFileSystemDetermination(record("/dev/sdz")), "-");
    EXPECT_EQ(VolumeFileSystemChecks::checkForJournal(record("/dev/sdz")), nullptr);
    // Three checks make three reads, so none of them tries again after a refusal. The device's own
    // count of 0 shows that none goes past the controller either.
    EXPECT_EQ(refusing.reads, 3);
    EXPECT_EQ(device.reads(), 0);
}

TEST_F(VolumeChecksTest, FatSignatureAndTypeFromTheFirstSector)
{
    // This sector has a jump, a sector size of 512, 8 sectors per cluster and the closing 55 AA,
    // much like a FAT boot sector. What it lacks is the "FAT" text, and that decides the answer.
    std::vector<uint8_t> ntfs(4096, 0);
    ntfs[0] = 0xEB;
    ntfs[1] = 0x52;
    ntfs[2] = 0x90;
    std::memcpy(&ntfs[3], "NTFS    ", 8);
    B::putLE16(ntfs, 11, 512);
    ntfs[13] = 8;
    ntfs[510] = 0x55;
    ntfs[511] = 0xAA;
    // Has neither a jump nor 55 AA, yet counts as FAT because the three letters at byte 54 are
    // enough. The type stays "-" since no number follows them, so the two checks can differ on one
    // sector.
    std::vector<uint8_t> lookalike(512, 0);
    std::memcpy(&lookalike[54], "FAT", 3);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool fat;
        const char* type;
    } cases[] = {
        {"FAT12", FatBootSectorImage::fat12().bytes(), true, "FAT12"},
        {"FAT16", FatBootSectorImage::fat16().bytes(), true, "FAT16"},
        {"FAT32 (type text at 82 only)", FatBootSectorImage::fat32().bytes(), true, "FAT32"},
        {"NTFS", ntfs, false, "-"},
        {"\"FAT\" at 54 and nothing else", lookalike, true, "-"},
        {"zeros", std::vector<uint8_t>(2048, 0), false, "-"},
    };
    for (const auto& c : cases) {
        // Adding under the same path replaces the image of the case before.
        device.add("/dev/sdz1", c.bytes);
        EXPECT_EQ(VolumeFileSystemChecks::isVolumeFAT(record("/dev/sdz1")), c.fat) << c.what;
        EXPECT_EQ(VolumeFileSystemChecks::fatFileSystemDetermination(record("/dev/sdz1")), c.type) << c.what;
    }
    EXPECT_FALSE(VolumeFileSystemChecks::isVolumeFAT(record("/dev/gone")));
    EXPECT_EQ(VolumeFileSystemChecks::fatFileSystemDetermination(record("/dev/gone")), "-");
    EXPECT_EQ(VolumeFileSystemChecks::fatFileSystemDetermination(record("/dev/sdz1", 0)), "-");
}

// A drive with a volume on the whole disk and one on a partition, both claimed by it.
struct WholeDiskDrive {
    DictRef drive;
    DictRef wholeDiskVolume;
    DictRef partition;

    // Gives both volumes the same starting values. Journaled, start and recovery support differ
    // from what relabelling writes ("-", 0 and 1), so a change shows even where the content is
    // "FAT32" before and after.
    explicit WholeDiskDrive(const std::string& path, uint32_t bytesPerSector = 512)
    {
        drive = record(path, bytesPerSector);
        // Sharing the drive's path is all that sets this volume apart from the partition, whose
        // path has a "1" added.
        wholeDiskVolume = record(path, bytesPerSector);
        partition = record(path + "1", bytesPerSector);
        for (const DictRef& v : {wholeDiskVolume, partition}) {
            v->setObject("FAT32", "Content");
            v->setObject("was", "journaled");
            v->setObject(Value::unsignedInteger(7), "HFSVolumeStart");
            v->setObject(Value::integer(0), "supportFileSystemRecovery");
        }
        // The partition comes first, so a check that simply took the first child would relabel the
        // wrong volume and be caught.
        drive->setObject(Array::make({partition, wholeDiskVolume}), "Children Volume Array");
    }
    // The check returns nothing that is used here. It changes the volume records in place, and
    // relabeled and untouched then read them through the members.
    void check() const
    {
        auto drives = Array::make({drive});
        VolumeFileSystemChecks::checkForFATPartitionByWindows(*drives, *Array::make());
    }
    bool relabeled(const char* type) const
    {
        // The 1 passed for HFSVolumeStart is the fallback for a missing key, so a start that was
        // never written does not pass for 0.
        return wholeDiskVolume->stringForKey("Content") == type && wholeDiskVolume->stringForKey("journaled") == "-"
            && wholeDiskVolume->uint64ForKey("HFSVolumeStart", 1) == 0
            && wholeDiskVolume->int64ForKey("supportFileSystemRecovery") == 1;
    }
    bool untouched(const DictRef& v) const
    {
        return v->stringForKey("Content") == "FAT32" && v->stringForKey("journaled") == "was"
            && v->uint64ForKey("HFSVolumeStart") == 7 && v->int64ForKey("supportFileSystemRecovery") == 0;
    }
};

TEST_F(VolumeChecksTest, WholeDiskFatCheckRelabelsOnlyTheVolumeOnTheWholeDisk)
{
    using Fields = std::function<void(FatBootSectorImage&)>;
    using Bytes = std::function<void(std::vector<uint8_t>&)>;
    auto same = [](auto&) {};
    // Each case but the first changes one thing in a good FAT16 disk. A change through fields is
    // made before the image is laid out, while bytes patches the finished image. The jump may be
    // E9 with any third byte or EB with 90 as the third, and a media descriptor in either FAT will
    // do; failing one requirement is enough to skip the drive.
    struct Case {
        const char* what;
        Fields fields;
        Bytes bytes;
        const char* relabeledAs; // nullptr: the drive is skipped
    } cases[] = {
        {"FAT16 boot sector", same, same, "FAT16"},
        {"jump E9", same, [](auto& b) { b[0] = 0xE9; b[2] = 0; }, "FAT16"},
        {"media descriptor only in the second FAT", [](auto& f) { f.fatMediaByte = 0; }, same, "FAT16"},
        {"no jump", same, [](auto& b) { b[0] = 0; }, nullptr},
        {"EB without 90", same, [](auto& b) { b[2] = 0; }, nullptr},
        {"no 55 AA", same, [](auto& b) { b[511] = 0; }, nullptr},
        {"bytes per sector not a multiple of 512", [](auto& f) { f.fields.bytesPerSector = 1000; }, same, nullptr},
        {"odd sectors per cluster", [](auto& f) { f.fields.sectorsPerCluster = 3; }, same, nullptr},
        {"one FAT", [](auto& f) { f.fields.numberOfFATs = 1; }, same, nullptr},
        {"media descriptor in neither FAT", [](auto& f) { f.fatMediaByte = 0; f.secondFatMediaByte = 1; }, same, nullptr},
        {"no clusters", [](auto& f) { f.fields.totalSectors32 = 10; }, same, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so that the damage of one does not carry over into the next.
        FatBootSectorImage fat = FatBootSectorImage::fat16();
        c.fields(fat);
        std::vector<uint8_t> bytes = fat.bytes();
        c.bytes(bytes);
        device.add("/dev/sdz", bytes);
        WholeDiskDrive d("/dev/sdz");
        d.check();
        if (c.relabeledAs) {
            EXPECT_TRUE(d.relabeled(c.relabeledAs)) << Value(d.wholeDiskVolume).description();
        } else {
            EXPECT_TRUE(d.untouched(d.wholeDiskVolume));
        }
        EXPECT_TRUE(d.untouched(d.partition)) << "a partition is not what the disk's boot sector describes";
    }
}

TEST_F(VolumeChecksTest, WholeDiskFatCheckSkipsWhatItCannotRead)
{
    device.add("/dev/sdz", FatBootSectorImage::fat32().bytes());
    // The boot sector stays readable and passes, so the failure comes only when the check goes on
    // to read the FAT.
    device.failSector("/dev/sdz", 32, 512);
    WholeDiskDrive failingFat("/dev/sdz");
    failingFat.check();
    EXPECT_TRUE(failingFat.untouched(failingFat.wholeDiskVolume));

    WholeDiskDrive missing("/dev/gone");
    missing.check();
    EXPECT_TRUE(missing.untouched(missing.wholeDiskVolume));

    device.add("/dev/sdy", FatBootSectorImage::fat32().bytes());
    WholeDiskDrive noSectorSize("/dev/sdy", 0);
    noSectorSize.check();
    EXPECT_TRUE(noSectorSize.untouched(noSectorSize.wholeDiskVolume));

    // Two entries to pass over: a drive without a list of volumes, though its disk is a readable
    // FAT32 one, and an entry that is no record at all.
    auto drives = Array::make({record("/dev/sdy"), Value("not a record")});
    VolumeFileSystemChecks::checkForFATPartitionByWindows(*drives, *Array::make());
    EXPECT_FALSE(drives->objectAtIndex(0).dict()->contains("Children Volume Array"));
}

TEST_F(VolumeChecksTest, WholeDiskFatCheckReadsOneSectorOfLargeSectorDisks)
{
    FatBootSectorImage fat = FatBootSectorImage::fat16();
    // 8192 is 16 * 512 and so passes the rule that refuses 1000 above. The drive record gives the
    // same size, so the boot sector and the device agree.
    fat.fields.bytesPerSector = 8192;
    device.add("/dev/sdz", fat.bytes());
    WholeDiskDrive d("/dev/sdz", 8192);
    d.check();
    EXPECT_TRUE(d.relabeled("FAT16"));
}

// Volumes made by mkfs.fat, read from image files through the real device reads.
TEST(VolumeChecksOnImageFiles, MkfsFatVolumes)
{
    if (!ExternalTool::available("mkfs.fat"))
        GTEST_SKIP() << "mkfs.fat (dosfstools) is needed";
    RecordingController controller;
    // The setting is static and outlives this test. The destructor switches it off again even when
    // an ASSERT leaves the test early.
    struct AcceptImageFiles {
        AcceptImageFiles() { DevicePolicy::setAcceptImageFiles(true); }
        ~AcceptImageFiles() { DevicePolicy::setAcceptImageFiles(false); }
    } accept;
    TempDir dir;
    // The sizes are strings because they go straight onto the command line, in units of 1024
    // bytes. FAT32 needs at least 65525 clusters, and with one sector per cluster 65536 KiB gives
    // about 131072 of 512 bytes, while 300000 KiB gives about 75000 of 4096 bytes.
    struct Case {
        const char* type;
        std::vector<std::string> options;
        const char* kibibytes;
        uint32_t sectorSize;
    } cases[] = {
        {"FAT12", {"-F", "12"}, "2048", 512},
        {"FAT16", {"-F", "16"}, "16384", 512},
        {"FAT32", {"-F", "32", "-s", "1"}, "65536", 512},
        {"FAT32", {"-F", "32", "-S", "4096", "-s", "1"}, "300000", 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " of " + std::to_string(c.sectorSize) + "-byte sectors");
        // The sector size in the name keeps the two FAT32 images apart, as -C creates a new file
        // for each case.
        std::string image = dir.file(std::string(c.type) + "-" + std::to_string(c.sectorSize) + ".img");
        std::vector<std::string> argv = {"mkfs.fat", "-C"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.insert(argv.end(), {image, c.kibibytes});
        auto made = ExternalTool::run(argv);
        ASSERT_TRUE(made.ok()) << made.err;
        EXPECT_TRUE(VolumeFileSystemChecks::isVolumeFAT(record(image, c.sectorSize)));
        EXPECT_EQ(VolumeFileSystemChecks::fatFileSystemDetermination(record(image, c.sectorSize)), c.type);
        // The partition's path is the image name with a "1" added, and no such file exists. Only
        // the image itself has to be readable for the whole-disk check.
        WholeDiskDrive d(image, c.sectorSize);
        d.check();
        EXPECT_TRUE(d.relabeled(c.type));
        EXPECT_TRUE(d.untouched(d.partition));
    }
    EXPECT_TRUE(controller.alerts().empty());
}

} // namespace
