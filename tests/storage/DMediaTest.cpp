/*
 * Checks how a DMedia is filled from a drive list record and what of it survives a read, an
 * archive and a copy. Records give the path, the size, the sector size and the identity texts; a
 * sector size that is refused leaves the object unable to read. The read tests run against a
 * device in memory that counts its reads, so they can tell a refusal from a failed read. The last
 * test checks the text made from a number of seconds.
 */
#include "DMedia.h"
#include "InMemoryDevice.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "LogCapture.h"
#include "RecordingController.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr const char* kDisk = "/dev/rdisk2";

// Every byte of sector n is n + 1, so one byte tells which sector was read, and sector 0 cannot be
// mistaken for a cleared buffer. The numbers repeat after 256 sectors.
std::vector<uint8_t> numberedSectors(uint32_t bytesPerSector, int sectors)
{
    std::vector<uint8_t> bytes(size_t(bytesPerSector) * sectors);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i / bytesPerSector + 1);
    return bytes;
}

// The records the drive list hands out, with the keys a DMedia is made from.
struct RecordCase {
    // The expected values stand beside the record rather than being worked out from it, so the
    // test does not repeat the division it checks.
    const char* name;
    DictRef record;
    uint32_t bytesInSector;
    uint64_t sizeInSect;
    const char* model;
    const char* serial;
    const char* revision;
};

DictRef driveRecord()
{
    // 1000204886016 bytes / 512 = 1953525168 sectors, the count expected of this record.
    return Dict::make({{"Path", kDisk}, {"Size", Value::unsignedInteger(1'000'204'886'016)},
        {"Preferred Block Size", Value::integer(512)}, {"Content", "GUID_partition_scheme"},
        {"device model", "WDC WD10EZEX"}, {"device serial", "WD-1234"}, {"device revision", "01.01A01"},
        {"WhetherDiskDict", Value::boolean(true)}, {"Volume and Drive Index", Value::integer(0)}});
}

DictRef volumeRecord()
{
    // The preferred block size of 4096 becomes the sector size, so 499963174912 bytes make
    // 122061322 sectors. The volume keys beside it must not disturb the identity.
    return Dict::make({{"Path", "/dev/rdisk2s2"}, {"Size", Value::unsignedInteger(499'963'174'912)},
        {"Preferred Block Size", Value::integer(4096)}, {"WhetherVolume", Value::boolean(true)},
        {"Volume Name", "Photos"}, {"Mounted Path", "/media/Photos"}, {"Content", "Apple_HFS"},
        {"fileSystem", Value::integer(0)}, {"journaled", "Yes"}, {"HFSVolumeStart", Value::unsignedInteger(0)},
        {"device model", "WDC WD10EZEX"}, {"device serial", "WD-1234"}, {"device revision", "01.01A01"},
        {"Parent Drive Path", kDisk}});
}

DictRef recordWithoutIdentity()
{
    // Serial and revision are left out on purpose: a missing text arrives as "(null)", not as an
    // empty string.
    return Dict::make({{"Path", "/dev/rdisk3"}, {"Size", Value::unsignedInteger(7'000'000'000)},
        {"Preferred Block Size", Value::integer(512)}, {"device model", "Cruzer"}});
}

class DMediaFromRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(DMediaFromRecord, TakesPathSizeAndIdentity)
{
    const RecordCase& c = GetParam();
    DMedia media;
    ASSERT_TRUE(media.initWithDictionary(c.record));
    EXPECT_EQ(media.path, c.record->stringForKey("Path"));
    EXPECT_EQ(media.cPath, media.path);
    EXPECT_EQ(media.sizeInBytes, c.record->uint64ForKey("Size"));
    EXPECT_EQ(media.u32BytesInSector, c.bytesInSector);
    EXPECT_EQ(media.sizeInSect, c.sizeInSect);
    EXPECT_EQ(media.model, c.model);
    EXPECT_EQ(media.serial, c.serial);
    EXPECT_EQ(media.revision, c.revision);
    // The containers must exist before the next lines look into them, hence the ASSERT. A fresh
    // object has them empty, not null.
    ASSERT_TRUE(media.volumePMArray && media.volumeScanArray && media.dataUpdate());
    EXPECT_TRUE(media.volumePMArray->empty() && media.volumeScanArray->empty());
    EXPECT_EQ(media.dataUpdate()->count(), 0u);
    EXPECT_FALSE(media.abortVolumeScan);
    EXPECT_FALSE(media.btreeForUsedCatNodeSector || media.btreeForVIBCreateDate);
    // Nothing in a record gives the volume's geometry; these fields stay 0 until a setter or an
    // assignment fills them.
    EXPECT_EQ(media.HPlusVolStart, 0u);
    EXPECT_EQ(media.blockSize, 0);
    EXPECT_EQ(media.catRootNode, 0u);
    EXPECT_TRUE(media.catalogExt.empty() && media.volFoundAtSectorArray.empty());
}

INSTANTIATE_TEST_SUITE_P(Records, DMediaFromRecord,
    ::testing::Values(
        RecordCase{"Drive", driveRecord(), 512, 1'953'525'168, "WDC WD10EZEX", "WD-1234", "01.01A01"},
        RecordCase{"Volume", volumeRecord(), 4096, 122'061'322, "WDC WD10EZEX", "WD-1234", "01.01A01"},
        RecordCase{"WithoutIdentity", recordWithoutIdentity(), 512, 13'671'875, "Cruzer", "(null)", "(null)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DMedia, RecordWithoutPathOrRecordAtAll)
{
    DMedia media;
    EXPECT_FALSE(media.initWithDictionary(nullptr));
    // Only a null record is refused. One without a path or size is accepted and yields the text
    // "(null)" and no sectors, so a true result does not mean that there is a disk to read.
    ASSERT_TRUE(media.initWithDictionary(Dict::make({{"Preferred Block Size", Value::integer(512)}})));
    EXPECT_EQ(media.path, "(null)");
    EXPECT_EQ(media.sizeInSect, 0u);
}

class DMediaReads : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The archive tests decode a DMedia by its class, which has to be registered first.
        DMedia::registerArchiveClass();
        device.add(kDisk, numberedSectors(512, 8));
    }

    // The sector size is set as a Value of whatever type the test passes, so a text or an empty
    // Value can stand where a number belongs.
    static DictRef recordWithSectorSize(Value sectorSize)
    {
        auto record = Dict::make({{"Path", kDisk}, {"Size", Value::unsignedInteger(8 * 512)}});
        record->setObject(sectorSize, "Preferred Block Size");
        return record;
    }

    InMemoryDevice device;
    RecordingController controller;
    LogCapture log;
};

TEST_F(DMediaReads, RecordOfAGoodSectorSizeReads)
{
    DMedia media;
    media.initWithDictionary(recordWithSectorSize(Value::integer(512)));
    std::vector<uint8_t> buffer(512);
    ASSERT_TRUE(media.readSector(3, 1, buffer));
    // Sector 3 is filled with 3 + 1.
    EXPECT_EQ(buffer[0], 4);
}

TEST_F(DMediaReads, RecordOfABadSectorSizeNeverReads)
{
    controller.listPaths({kDisk});
    // Zero and negative sizes, 1000, which is no power of two, and 256 and 131072, which are
    // powers of two but still refused. 2^32 + 512 would pass as 512 if it were cut to 32 bits
    // before the check. The last two are no numbers at all.
    const Value bad[] = {Value::integer(0), Value::integer(1000), Value::integer(256), Value::integer(131072),
        Value::integer(-512), Value::integer((int64_t(1) << 32) + 512), Value("512"), Value()};
    for (const Value& sectorSize : bad) {
        SCOPED_TRACE(sectorSize.description());
        DMedia media;
        // The record is still accepted; the bad size shows only as a sector size and a sector
        // count of 0.
        ASSERT_TRUE(media.initWithDictionary(recordWithSectorSize(sectorSize)));
        EXPECT_EQ(media.u32BytesInSector, 0u);
        EXPECT_EQ(media.sizeInSect, 0u);
        // There is room for a sector of 131072 bytes, so the refusal cannot be put down to a short
        // buffer, and the 0xEE fill shows that nothing was written.
        std::vector<uint8_t> buffer(131072, 0xEE);
        EXPECT_FALSE(media.readSector(0, 1, buffer));
        EXPECT_FALSE(media.readPreviewSector(0, 1, buffer));
        EXPECT_FALSE(media.readSaveSector(0, 1, buffer));
        EXPECT_EQ(buffer[0], 0xEE);
    }
    EXPECT_EQ(device.reads(), 0) << "the device is never opened";
    // The refusal is silent, unlike a disk that cannot be opened.
    EXPECT_TRUE(controller.alerts().empty());
}

TEST_F(DMediaReads, ReadsOpenTheCopyOfThePathAndShowThePath)
{
    DMedia media;
    media.initWithDictionary(recordWithSectorSize(Value::integer(512)));
    // There are two paths: reads open cPath, while path is what the user is shown. Only path
    // changes here, to a disk the device does not have, and the read still succeeds.
    media.setPath("/dev/rdisk9");
    std::vector<uint8_t> buffer(512);
    EXPECT_TRUE(media.readSector(0, 1, buffer)) << "setPath leaves the path the reads open";

    // Now the open fails, and the alert names path, /dev/rdisk9, although /dev/rdisk7 was tried.
    media.cPath = "/dev/rdisk7";
    EXPECT_FALSE(media.readSector(0, 1, buffer));
    ASSERT_EQ(controller.alerts().size(), 1u);
    EXPECT_EQ(controller.alerts()[0].title, "! Could not open drive");
    EXPECT_EQ(controller.alerts()[0].formattedMessage(), "A valid fileDesc could not be obtained for drive: /dev/rdisk9");
}

TEST_F(DMediaReads, ArchiveKeepsTheIdentityAndNothingThatReads)
{
    DMedia media;
    media.initWithDictionary(driveRecord());
    // The geometry is set to values other than 0, so that finding 0 after decoding proves it was
    // not archived.
    media.setHPlusVolStart(409640);
    media.setBlockSize(8);
    // The object lives on the stack, so the shared pointer gets a deleter that does nothing; the
    // archive's root must not be used beyond the object's life.
    auto result = KeyedUnarchiver::unarchiveObjectWithData(
        KeyedArchiver::archivedDataWithRootObject(Value(std::shared_ptr<Archivable>(&media, [](Archivable*) {}))));
    ASSERT_TRUE(result.ok()) << result.error;
    auto decoded = result.root.objectAs<DMedia>();
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->path, kDisk);
    EXPECT_EQ(decoded->model, "WDC WD10EZEX");
    EXPECT_EQ(decoded->serial, "WD-1234");
    EXPECT_EQ(decoded->revision, "01.01A01");
    EXPECT_EQ(decoded->sizeInSect, 1'953'525'168u);
    // Without a sector size and a cPath a decoded object describes a disk but cannot read it,
    // which the failed read and the untouched device confirm.
    EXPECT_EQ(decoded->u32BytesInSector, 0u);
    EXPECT_EQ(decoded->cPath, "");
    EXPECT_EQ(decoded->HPlusVolStart, 0u);
    std::vector<uint8_t> buffer(512);
    EXPECT_FALSE(decoded->readSector(0, 1, buffer));
    EXPECT_EQ(device.reads(), 0);

    // An object that was never filled comes back with empty texts, not with the "(null)" that a
    // record without the key gives.
    auto empty = KeyedUnarchiver::unarchiveObjectWithData(
        KeyedArchiver::archivedDataWithRootObject(Value(std::make_shared<DMedia>())));
    ASSERT_TRUE(empty.ok()) << empty.error;
    EXPECT_EQ(empty.root.objectAs<DMedia>()->model, "") << "unset fields are not written";
}

TEST_F(DMediaReads, CopyCarriesIdentityAndGeometryButNoCPath)
{
    DMedia media;
    media.initWithDictionary(driveRecord());
    media.setHPlusVolStart(409640);
    media.setBlockSize(8);
    // This is set only to show that the copy leaves it behind: volume start and block size are
    // carried over, the catalog root is not.
    media.catRootNode = 5;
    auto copy = media.mutableCopy();
    EXPECT_EQ(copy->path, kDisk);
    EXPECT_EQ(copy->serial, "WD-1234");
    EXPECT_EQ(copy->sizeInSect, 1'953'525'168u);
    EXPECT_EQ(copy->u32BytesInSector, 512u);
    EXPECT_EQ(copy->HPlusVolStart, 409640u);
    EXPECT_EQ(copy->blockSize, 8);
    EXPECT_EQ(copy->catRootNode, 0u);
    // Reads open cPath, so a copy has to be given one before it can read, although it has the
    // sector size.
    EXPECT_EQ(copy->cPath, "");
    EXPECT_EQ(copy->sizeInBytes, 0u);
}

TEST(DMedia, TimeTextFromWholeSeconds)
{
    // The form is days:hours:minutes:seconds, with the days unpadded. 90061 = 86400 + 3600 + 60 +
    // 1 gives one of each. Fractions are cut, not rounded, and negative numbers and NaN count as
    // 0. Infinity stops at the largest 64-bit count, 18446744073709551615 seconds, which is
    // 213503982334601 days and 25215 seconds, or 07:00:15.
    const std::pair<double, const char*> table[] = {
        {0, "0:00:00:00"},
        {59, "0:00:00:59"},
        {59.99, "0:00:00:59"},
        {60, "0:00:01:00"},
        {61, "0:00:01:01"},
        {125, "0:00:02:05"},
        {3599, "0:00:59:59"},
        {3600, "0:01:00:00"},
        {86399, "0:23:59:59"},
        {86400, "1:00:00:00"},
        {90061, "1:01:01:01"},
        {864000, "10:00:00:00"},
        {-5, "0:00:00:00"},
        {std::numeric_limits<double>::quiet_NaN(), "0:00:00:00"},
        {std::numeric_limits<double>::infinity(), "213503982334601:07:00:15"},
    };
    for (const auto& [seconds, text] : table)
        EXPECT_EQ(DMedia::getTimeFormStringForInterval(seconds), text) << seconds;
}

} // namespace
