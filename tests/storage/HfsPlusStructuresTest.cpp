/*
 * Checks how HFS and HFS+ on-disk structures are decoded, first from bytes laid out by hand and
 * then from real volume images. The conversion tests write big-endian fields at fixed offsets,
 * copy the bytes into a struct and convert it in place, so a wrong field offset or a missed swap
 * shows up as a wrong value. The node tests build one small catalog leaf with the project's own
 * writer, damage single fields in it and check which accessors still answer. The image tests
 * unpack an archive, open it with the reader and follow the volume header to the B-tree headers,
 * the leaf records and finally the bytes of a file.
 */
#include "BTNodeView.h"
#include "BigEndianBytes.h"
#include "CatalogName.h"
#include "FixtureFiles.h"
#include "HfsBTreeWriter.h"
#include "HfsImageReader.h"
#include "HfsPlusConversions.h"
#include "HfsRecordEncoder.h"
#include "HfsWrapperGeometry.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using B = BigEndianBytes;

// Copies the leading sizeof(T) bytes into a T without converting them, so multi-byte fields stay
// big-endian until a convert call. The vector must hold at least sizeof(T) bytes because the size
// is not checked here; shorter encodings, such as a catalog key with a short name, have to be
// padded first.
template <class T>
T readAs(const std::vector<uint8_t>& bytes)
{
    T value{};
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

// The fork data at 272 has its logical size at +0, its total blocks at +12 and its extents from
// +16, eight bytes each. The second extent gets start block 0 but a count of 5, which shows that
// the start block alone ends the list.
TEST(HfsPlusConversions, VolumeHeaderFieldsAndExtentListsStopAtTheFirstEmptyDescriptor)
{
    std::vector<uint8_t> b(512, 0);
    B::put16(b, 0, 0x482B);
    B::put16(b, 2, 4);
    B::put32(b, 4, 0x2100);
    B::put32(b, 12, 77);
    B::put32(b, 16, 0xC5A7286A);
    B::put32(b, 40, 4096);
    B::put32(b, 44, 2560);
    B::put64(b, 72, 0x0102030405060708ull);
    b[80] = 0xAB; // finder info stays as stored
    B::put64(b, 272, 81920);
    B::put32(b, 272 + 12, 20);
    B::put32(b, 272 + 16, 2071); // catalog extents: (2071, 20), (0, 5), (300, 7)
    B::put32(b, 272 + 20, 20);
    B::put32(b, 272 + 28, 5);
    B::put32(b, 272 + 32, 300);
    B::put32(b, 272 + 36, 7);
    B::put32(b, 432 + 12, 9); // startup fork totalBlocks: the last field converted

    auto vib = readAs<VolumeInformationBlock>(b);
    HfsPlusConversions::convertVIB(vib);
    // The unary plus makes a temporary value, so EXPECT_EQ, which takes its arguments by
    // reference, never binds to the struct member itself. It also widens byte fields to int, so a
    // failure prints a number and not a character.
    EXPECT_EQ(+vib.signature, kHFSPlusSigWord);
    EXPECT_EQ(+vib.version, 4);
    EXPECT_TRUE(vib.attributes & kHFSVolumeJournaledBit);
    EXPECT_EQ(+vib.journalInfoBlock, 77u);
    EXPECT_EQ(+vib.createDate, 0xC5A7286Au);
    EXPECT_EQ(+vib.blockSize, 4096u);
    EXPECT_EQ(+vib.totalBlocks, 2560u);
    EXPECT_EQ(+vib.encodingsBitmap, 0x0102030405060708ull);
    EXPECT_EQ(+vib.finderInfo[0], 0xAB);
    EXPECT_EQ(+vib.catalogFile.logicalSize, 81920u);
    EXPECT_EQ(+vib.catalogFile.totalBlocks, 20u);
    EXPECT_EQ(+vib.catalogFile.extents[0].startBlock, 2071u);
    EXPECT_EQ(+vib.catalogFile.extents[0].blockCount, 20u);
    // Past the first descriptor with startBlock 0 nothing is converted.
    EXPECT_EQ(std::memcmp(&vib.catalogFile.extents[1], b.data() + 272 + 24, 16), 0);
    EXPECT_EQ(+vib.startupFile.totalBlocks, 9u);
}

// Numeric fields are swapped, while the name bytes and the Finder info must equal the input
// exactly. The name is a length byte at 36 followed by its characters at 37.
TEST(HfsPlusConversions, MasterDirectoryBlockKeepsNameAndFinderInfoAsStored)
{
    std::vector<uint8_t> b(162, 0);
    B::put16(b, 0, 0x4244);
    B::put32(b, 20, 8192);
    B::put16(b, 28, 16);
    b[36] = 3;
    std::memcpy(b.data() + 37, "Wxy", 3);
    B::put32(b, 92, 0x11223344);
    B::put16(b, 124, 0x482B);
    B::put16(b, 126, 2);
    B::put16(b, 128, 500);
    B::put16(b, 150, 7);

    auto mdb = readAs<MasterDirectoryBlock>(b);
    HfsPlusConversions::convertMDB(mdb);
    EXPECT_EQ(+mdb.drSigWord, kHFSSigWord);
    EXPECT_EQ(+mdb.drAlBlkSiz, 8192u);
    EXPECT_EQ(+mdb.drAlBlSt, 16);
    EXPECT_EQ(+mdb.nameLength, 3);
    EXPECT_EQ(std::memcmp(mdb.drVN, "Wxy", 3), 0);
    EXPECT_EQ(std::memcmp(&mdb.drFndrInfo[0], b.data() + 92, 4), 0);
    EXPECT_EQ(+mdb.drEmbedSigWord, kHFSPlusSigWord);
    EXPECT_EQ(+mdb.drEmbedExtent.xdrStABN, 2);
    EXPECT_EQ(+mdb.drEmbedExtent.xdrNumABlks, 500);
    EXPECT_EQ(+mdb.drCTExtRec[0].xdrStABN, 7);
}

TEST(HfsPlusConversions, CatalogKeyRefusesNamesPastTheirLimitAndLeavesTheUnits)
{
    std::vector<uint8_t> b = HfsRecordEncoder::catalogKey(2, u"ab");
    // The encoder emits only the units in use, here 2 + 10 bytes, while the struct has room for
    // the longest name. Padding to the full size keeps readAs within the vector.
    b.resize(sizeof(HFSPlusCatalogKey_));
    auto key = readAs<HFSPlusCatalogKey_>(b);
    ASSERT_TRUE(HfsPlusConversions::convertHPlusCatalogKey(key));
    // The key length leaves out its own two bytes: 4 for the parent ID, 2 for the name length and
    // 2 * 2 for the units give 10.
    EXPECT_EQ(+key.keyLength, 10);
    EXPECT_EQ(+key.parentID, 2u);
    EXPECT_EQ(CatalogName::units(key.nodeName), u"ab");

    // Offset 6 is the name length. On refusal the length has already been converted, so it reads
    // as 300, but the units keep their stored byte order; callers must not use the name after a
    // false result.
    B::put16(b, 6, 300);
    key = readAs<HFSPlusCatalogKey_>(b);
    EXPECT_FALSE(HfsPlusConversions::convertHPlusCatalogKey(key));
    EXPECT_EQ(+key.nodeName.length, 300);
    EXPECT_EQ(std::memcmp(key.nodeName.unicode, b.data() + 8, 4), 0);
    EXPECT_EQ(CatalogName::units(key.nodeName).size(), 255u) << "a damaged length reads as at most 255 units";
}

// On a little-endian host 0x4100 is the stored big-endian form of 'A'. Counts of 0 and -5 must
// leave the array alone, and the little-endian variant has nothing to swap there, so 'B' survives
// the last call.
TEST(HfsPlusConversions, UnicharArraysSwapOnlyAPositiveCount)
{
    char16_t units[2] = {0x4100, 0x4200};
    HfsPlusConversions::convertDMediaBigUniCharArrayToHost(units, 0);
    HfsPlusConversions::convertDMediaBigUniCharArrayToHost(units, -5);
    EXPECT_EQ(+units[0], 0x4100);
    HfsPlusConversions::convertDMediaBigUniCharArrayToHost(units, 2);
    EXPECT_EQ(+units[0], u'A');
    EXPECT_EQ(+units[1], u'B');
    HfsPlusConversions::convertDMediaLittleUniCharArrayToHost(units, 2);
    EXPECT_EQ(+units[1], u'B');
}

TEST(HfsPlusConversions, ExtentKeyAndFileRecord)
{
    auto key = readAs<HFSPlusExtentKey_>(HfsRecordEncoder::extentKey(0xFF, 1234, 56));
    HfsPlusConversions::convertHPlusExtentKey(key);
    EXPECT_EQ(+key.keyLength, 10);
    EXPECT_EQ(+key.forkType, 0xFF);
    EXPECT_EQ(+key.fileID, 1234u);
    EXPECT_EQ(+key.startBlock, 56u);

    HfsDates dates{1, 2, 3, 4, 5};
    std::vector<HfsExtent> extents{{100, 3}, {200, 4}};
    // The size does not fit in 32 bits, so it proves the 64-bit swap. At 4096 bytes a block,
    // 5000000000 bytes need 1220703.125 blocks, rounded up to 1220704.
    auto file = readAs<HFSPlusCatalogFile_>(
        HfsRecordEncoder::fileRecord(99, dates, {5000000000ull, 1220704, 0, extents}, {}, true));
    HfsPlusConversions::convertHPlusCatalogFile(file);
    EXPECT_EQ(+file.recordType, kHFSPlusFileRecord);
    EXPECT_EQ(+file.fileID, 99u);
    EXPECT_EQ(+file.createDate, 1u);
    EXPECT_EQ(+file.contentModDate, 2u);
    EXPECT_EQ(+file.accessDate, 4u);
    EXPECT_EQ(+file.dataFork.logicalSize, 5000000000ull);
    EXPECT_EQ(+file.dataFork.totalBlocks, 1220704u);
    EXPECT_EQ(+file.dataFork.extents[1].startBlock, 200u);
    EXPECT_EQ(+file.dataFork.extents[1].blockCount, 4u);
}

// The first allocation block is given in 512-byte units whatever the device's sector size is, so
// the offset is summed in bytes before dividing: 16 * 512 + 3 * 4096 = 20480, which is 40 sectors
// of 512 or 5 of 4096. A sector size of 0 returns the partition start unchanged instead of
// dividing by it.
TEST(HfsWrapperGeometry, EmbeddedStartIsFormedInBytesForEverySectorSize)
{
    MasterDirectoryBlock mdb{};
    mdb.drSigWord = kHFSSigWord;
    mdb.drEmbedSigWord = kHFSPlusSigWord;
    mdb.drAlBlSt = 16; // 8192 bytes
    mdb.drAlBlkSiz = 4096;
    mdb.drEmbedExtent = {3, 100};
    EXPECT_TRUE(HfsWrapperGeometry::wrapsHfsPlus(mdb));
    EXPECT_EQ(HfsWrapperGeometry::embeddedStartSector(mdb, 1000, 512), 1000u + 16 + 3 * 8);
    EXPECT_EQ(HfsWrapperGeometry::embeddedStartSector(mdb, 1000, 4096), 1000u + 2 + 3);
    EXPECT_EQ(HfsWrapperGeometry::embeddedSectorCount(mdb, 4096), 100u);
    EXPECT_EQ(HfsWrapperGeometry::embeddedStartSector(mdb, 7, 0), 7u);
    mdb.drEmbedSigWord = 0;
    EXPECT_FALSE(HfsWrapperGeometry::wrapsHfsPlus(mdb));
}

// A catalog leaf of 1024 bytes: the root folder record, the root's thread and a file.
std::vector<uint8_t> sampleLeaf()
{
    // The records stand in key order, by parent ID and then by name, as a B-tree leaf requires.
    // The damage cases rely on this layout: the first record starts at 14, right after the
    // descriptor, so its key length is at 14 and its name length at 20. Changing the first key or
    // the node size means recalculating their offsets.
    std::vector<HfsBTreeRecord> records{
        {HfsRecordEncoder::catalogKey(1, u"Vol"), HfsRecordEncoder::folderRecord(2, 1, {})},
        {HfsRecordEncoder::catalogKey(2, u""), HfsRecordEncoder::threadRecord(true, 1, u"Vol")},
        {HfsRecordEncoder::catalogKey(2, u"a.txt"), HfsRecordEncoder::fileRecord(16, {}, {}, {}, true)},
    };
    HfsBTreeParams params;
    params.nodeSize = 1024;
    HfsBTreeWriter::Result r = HfsBTreeWriter(params).write(records, {}, 2);
    // Node 0 is the tree's header node; the three records fit in one leaf, which follows it as
    // node 1.
    return r.nodes[1];
}

TEST(BTNodeView, ReadsAWholeLeaf)
{
    std::vector<uint8_t> node = sampleLeaf();
    BTNodeView view(node);
    EXPECT_EQ(+view.descriptor().kind, kBTLeafNode);
    EXPECT_EQ(+view.descriptor().height, 1);
    ASSERT_EQ(view.recordCount(), 3);
    EXPECT_EQ(view.recordOffset(0), 14u);
    ASSERT_TRUE(view.catalogFolder(0));
    EXPECT_EQ(+view.catalogFolder(0)->folderID, 2u);
    EXPECT_EQ(CatalogName::toUtf8(view.catalogKey(0)->nodeName), "Vol");
    ASSERT_TRUE(view.catalogThread(1));
    EXPECT_EQ(+view.catalogThread(1)->parentID, 1u);
    EXPECT_EQ(CatalogName::toUtf8(view.catalogThread(1)->nodeName), "Vol");
    ASSERT_TRUE(view.catalogFile(2));
    EXPECT_EQ(+view.catalogFile(2)->fileID, 16u);
    EXPECT_FALSE(view.catalogFile(0)) << "a folder record is no file record";
    EXPECT_FALSE(view.catalogFolder(3)) << "past the record count";
}

// One way to spoil the sample leaf and what the view must then report. The name becomes part of
// the test name, so it has to be unique and made of characters GoogleTest accepts there.
struct DamageCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    std::function<void(const BTNodeView&)> expect;
};

// Record offsets are two-byte big-endian values stored backwards from the end of the node: in 1024
// bytes, record 0 has its offset at 1022 and record 2 at 1018. The index is not checked against
// the node size.
void setOffset(std::vector<uint8_t>& n, int record, uint16_t value)
{
    B::put16(n, n.size() - 2 * (record + 1), value);
}

uint16_t offsetOf(const std::vector<uint8_t>& n, int record)
{
    return uint16_t(n[n.size() - 2 * (record + 1)] << 8 | n[n.size() - 2 * (record + 1) + 1]);
}

// The key cases probe both ends of the allowed length. Parent ID and name length alone take 6
// bytes, so 5 is too short; 255 units add 510 for a total of 516, so 517 is too long.
class BTNodeViewDamage : public ::testing::TestWithParam<DamageCase> {};

// The damage is done before the view is built, and the node outlives the view. The index loop runs
// to 600, beyond the 505 offsets that could fit between the 14-byte descriptor and the end of the
// node.
TEST_P(BTNodeViewDamage, NothingIsReadOutsideTheChecks)
{
    std::vector<uint8_t> node = sampleLeaf();
    GetParam().damage(node);
    BTNodeView view(node);
    GetParam().expect(view);
    // Every accessor on every index stays inside the node (the sanitizers watch).
    for (uint16_t i = 0; i < 600; ++i) {
        (void)view.catalogKey(i);
        (void)view.catalogFolder(i);
        (void)view.catalogFile(i);
        (void)view.catalogThread(i);
        (void)view.catalogIndexChild(i);
        (void)view.extentKey(i);
        HFSPlusExtentRecord_ record;
        (void)view.extentRecord(i, record);
    }
}

// Three offsets fill the last 6 bytes, so records must lie between 14 and 1018. Offset 13 falls in
// the descriptor and 1020 in the table. For the count, 505 offsets would end the table exactly at
// the descriptor, while (1024 - 14) / 2 + 1 = 506 would start it at byte 12 and is refused.
INSTANTIATE_TEST_SUITE_P(Cases, BTNodeViewDamage,
    ::testing::Values(
        DamageCase{"CountPastTheNode", [](auto& n) { B::put16(n, 10, 0xFFFF); },
            [](const BTNodeView& v) {
                // A count of 65535 would need a 131070-byte table; once the count is refused, no
                // record can be reached, not even the intact first one.
                EXPECT_FALSE(v.recordCount());
                EXPECT_FALSE(v.catalogKey(0));
            }},
        DamageCase{"CountWhoseTableMeetsTheDescriptor", [](auto& n) { B::put16(n, 10, (1024 - 14) / 2 + 1); },
            [](const BTNodeView& v) { EXPECT_FALSE(v.recordCount()); }},
        DamageCase{"OffsetZero", [](auto& n) { setOffset(n, 1, 0); },
            [](const BTNodeView& v) {
                // A bad offset disables only its own record; the neighbours on both sides remain
                // readable.
                EXPECT_FALSE(v.recordOffset(1));
                EXPECT_TRUE(v.catalogFolder(0));
                EXPECT_TRUE(v.catalogFile(2));
            }},
        DamageCase{"OffsetInsideTheDescriptor", [](auto& n) { setOffset(n, 0, 13); },
            [](const BTNodeView& v) { EXPECT_FALSE(v.catalogKey(0)); }},
        DamageCase{"OffsetInsideTheTable", [](auto& n) { setOffset(n, 0, 1024 - 4); },
            [](const BTNodeView& v) { EXPECT_FALSE(v.recordOffset(0)); }},
        DamageCase{"RecordTooShortForAKey", [](auto& n) { setOffset(n, 2, 1024 - 6 - 5); },
            [](const BTNodeView& v) { EXPECT_FALSE(v.catalogKey(2)); }},
        DamageCase{"KeyLengthBelowTheMinimum", [](auto& n) { B::put16(n, 14, 5); },
            [](const BTNodeView& v) { EXPECT_FALSE(v.catalogKey(0)); }},
        DamageCase{"KeyLengthAboveTheMaximum", [](auto& n) { B::put16(n, 14, 517); },
            [](const BTNodeView& v) { EXPECT_FALSE(v.catalogKey(0)); }},
        DamageCase{"KeyPastTheTable",
            [](auto& n) {
                // The record starts at 918, 100 bytes before the table. A key length of 200 is
                // within the allowed range, but the key would end at 918 + 2 + 200 = 1120.
                setOffset(n, 2, 1024 - 6 - 100);
                B::put16(n, 1024 - 6 - 100, 200);
            },
            [](const BTNodeView& v) { EXPECT_FALSE(v.catalogKey(2)); }},
        DamageCase{"NameLongerThan255", [](auto& n) { B::put16(n, 14 + 6, 300); },
            [](const BTNodeView& v) { EXPECT_FALSE(v.catalogKey(0)); }},
        DamageCase{"NamePastItsKey", [](auto& n) { B::put16(n, 14 + 6, 200); },
            [](const BTNodeView& v) {
                // 200 units pass the limit of 255 but need 400 bytes, while this key's length of
                // 12 has room for three. Record accessors depend on a valid key, so the folder is
                // refused too.
                EXPECT_FALSE(v.catalogKey(0));
                EXPECT_FALSE(v.catalogFolder(0));
            }},
        DamageCase{"FileRecordCutByTheTable",
            [](auto& n) { setOffset(n, 2, uint16_t(1024 - 6 - 18 - 100)); },
            [](const BTNodeView& v) { EXPECT_FALSE(v.catalogFile(2)); }},
        DamageCase{"ThreadNamePastTheNode",
            [](auto& n) {
                // The thread moved to the end of the free space, then given a long name.
                uint16_t to = 1024 - 8 - 24;
                // The 24 bytes are the thread's 8-byte key with an empty name and its 16-byte
                // record. The target, 992, ends at 1016, just below the four table entries, the
                // last of which marks the free space.
                std::copy_n(n.begin() + offsetOf(n, 1), 24, n.begin() + to);
                setOffset(n, 1, to);
                // Skips the 8-byte key and then the record type, reserved field and parent ID to
                // reach the name length. 255 is a legal length, so only the check against the
                // node's bounds can refuse it; the key is untouched and must still be readable.
                B::put16(n, to + 8 + 8, 255);
            },
            [](const BTNodeView& v) {
                EXPECT_TRUE(v.catalogKey(1));
                EXPECT_FALSE(v.catalogThread(1));
            }}),
    [](const auto& info) { return std::string(info.param.name); });

// Ten bytes cannot hold the 14-byte descriptor. The buffer is filled with 0xFF so that a zero link
// proves the view returned an empty descriptor and did not read the partial one.
TEST(BTNodeView, ShortBuffersReadAsNothing)
{
    std::vector<uint8_t> tiny(10, 0xFF);
    BTNodeView view(tiny);
    EXPECT_EQ(+view.descriptor().fLink, 0u);
    EXPECT_FALSE(view.recordCount());
    EXPECT_FALSE(view.headerRecord());
    EXPECT_FALSE(view.isHeaderNode());
    BTNodeView empty({});
    EXPECT_FALSE(empty.catalogKey(0));
}

// The shared real images: header, B-tree headers and the root folder's name read through
// the structures.
struct RealImage {
    // A name ending in ".gz" is gunzipped; anything else is unpacked as a zip archive.
    const char* archive;
    // Used only for zip archives, to pick the entry to extract.
    const char* member;
    const char* rootName;
    // Checked twice: against the attribute bit and against whether a journal info block is set.
    bool journaled;
    uint32_t totalBlocks;
    uint32_t catalogTotalNodes;
    const char* someFile;
    const char* someFileText;
};

class HfsRealImage : public ::testing::TestWithParam<RealImage> {};

TEST_P(HfsRealImage, HeaderTreesAndRootFolderReadRight)
{
    VYN_NEEDS_SHARED_FIXTURES();
    const RealImage& p = GetParam();
    TempDir dir;
    std::filesystem::path image = std::string(p.archive).ends_with(".gz") ? FixtureFiles::gunzip(p.archive, dir.path())
                                                                          : FixtureFiles::unzip(p.archive, p.member, dir.path());
    ASSERT_FALSE(image.empty());
    std::vector<uint8_t> bytes = FixtureFiles::readAll(image);
    HfsImageReader reader(bytes);
    ASSERT_TRUE(reader.open());
    const VolumeInformationBlock& vib = reader.vib();
    EXPECT_EQ(+vib.signature, kHFSPlusSigWord);
    EXPECT_EQ(+vib.version, 4);
    EXPECT_EQ(+vib.blockSize, 4096u);
    EXPECT_EQ(+vib.totalBlocks, p.totalBlocks);
    // The image is a bare volume with no partition map or wrapper, so its blocks account for the
    // whole file. The cast makes the product 64-bit.
    EXPECT_EQ(uint64_t(vib.totalBlocks) * vib.blockSize, bytes.size());
    EXPECT_EQ(+vib.fileCount, 7u);
    EXPECT_EQ(+vib.folderCount, 4u);
    EXPECT_EQ(bool(vib.attributes & kHFSVolumeJournaledBit), p.journaled);
    EXPECT_EQ(vib.journalInfoBlock != 0, p.journaled);

    const BTHeaderRecord& cat = reader.catalogHeader();
    EXPECT_EQ(+cat.nodeSize, 4096);
    // With a depth of 1 the root is itself the only leaf, so both node numbers below are 1.
    EXPECT_EQ(+cat.treeDepth, 1);
    EXPECT_EQ(+cat.rootNode, 1u);
    EXPECT_EQ(+cat.firstLeafNode, 1u);
    // The folder count leaves out the root, so there are 7 + 4 + 1 = 12 items, each with a record
    // and a thread: 24.
    EXPECT_EQ(+cat.leafRecords, 24u);
    EXPECT_EQ(+cat.totalNodes, p.catalogTotalNodes);
    EXPECT_EQ(uint64_t(cat.totalNodes) * cat.nodeSize, +vib.catalogFile.logicalSize);
    EXPECT_EQ(+cat.keyCompareType, 0xCF);
    const BTHeaderRecord& ext = reader.extentsHeader();
    EXPECT_EQ(+ext.nodeSize, 4096);
    // Depth 0 and root 0 describe a tree without records: no fork here needs more extents than its
    // own record holds.
    EXPECT_EQ(+ext.treeDepth, 0);
    EXPECT_EQ(+ext.rootNode, 0u);
    EXPECT_EQ(uint64_t(ext.totalNodes) * ext.nodeSize, +vib.extentsFile.logicalSize);

    // The root folder: its record under (1, name) and its thread under (2, "").
    std::vector<HfsImageReader::CatalogRecord> records = reader.leafRecords();
    EXPECT_EQ(records.size(), +cat.leafRecords);
    ASSERT_FALSE(records.empty());
    const HfsImageReader::CatalogRecord& first = records.front();
    EXPECT_EQ(+first.key.parentID, kHFSRootParentID);
    ASSERT_TRUE(first.folder);
    EXPECT_EQ(+first.folder->folderID, kHFSRootFolderID);
    EXPECT_EQ(first.name, p.rootName);
    // The thread comes second because parent 1 sorts before 2 and an empty name before any other.
    // Its key holds the folder's own ID, while the parent is stored in the record, the reverse of
    // the folder record.
    const HfsImageReader::CatalogRecord& thread = records[1];
    EXPECT_EQ(+thread.key.parentID, kHFSRootFolderID);
    EXPECT_EQ(+thread.key.nodeName.length, 0);
    ASSERT_TRUE(thread.thread);
    EXPECT_EQ(+thread.thread->recordType, kHFSPlusFolderThreadRecord);
    EXPECT_EQ(+thread.thread->parentID, kHFSRootParentID);
    EXPECT_EQ(CatalogName::toUtf8(thread.thread->nodeName), p.rootName);

    // A file of the root folder and its bytes.
    bool found = false;
    for (const auto& r : records) {
        // Testing the file member keeps folders and threads out and guards the dereferences below.
        if (r.key.parentID == kHFSRootFolderID && r.name == p.someFile && r.file) {
            found = true;
            // The comparison is exact, so returning the rest of the 4096-byte block after the
            // short text would fail.
            std::vector<uint8_t> data = reader.forkBytes(r.file->fileID, 0, r.file->dataFork);
            EXPECT_EQ(std::string(data.begin(), data.end()), p.someFileText);
        }
    }
    // Without this flag a missing file would pass, because the comparison inside the loop would
    // never run.
    EXPECT_TRUE(found) << p.someFile;
}

// Test names come from the index, and every index after 0 gets the same one. A third image needs a
// name of its own, since GoogleTest rejects duplicates.
INSTANTIATE_TEST_SUITE_P(SharedFixtures, HfsRealImage,
    ::testing::Values(RealImage{"hfsplus-small.img.gz", "", "GOTEST", false, 1024, 8, "hello.txt", "hello hfsplus\n"},
        RealImage{"hfsplus-journaled-gen1.zip", "image.gen1.dmg", "image", true, 2560, 20, "file2.txt",
            "This is file 2 - snarf\n"}),
    [](const auto& info) { return info.index == 0 ? std::string("Small") : std::string("JournaledGen1"); });

} // namespace
