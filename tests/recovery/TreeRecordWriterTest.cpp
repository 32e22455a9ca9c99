/*
 * Checks the byte layout of the records that TreeRecordWriter makes from tree nodes, and how it
 * behaves when a write fails. A record is a fixed header followed by the name, and then by the
 * path for a folder or the extent pairs for a file. Numbers and UTF-16 units are big-endian,
 * except for the two node addresses in the header. recordOf builds the bytes in memory, so the
 * tests compare it with spelled-out bytes or with what writeDir put into a file.
 */
#include "HFSPlusDir.h"
#include "FixtureFiles.h"
#include "HexBytes.h"
#include "LogCapture.h"
#include "NewDirStore.h"
#include "TempDir.h"
#include "TestTrees.h"
#include "TreeRecordWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace {

using S = NewDirStore;
using Bytes = std::vector<uint8_t>;

// The two node identities, least significant byte first.
void putAddresses(Bytes& record, const void* dir, const void* parent)
{
    // Addresses differ from run to run, so the spelled-out records hold zeros there and are
    // patched here. The record must already have at least 96 bytes, as the second address fills
    // bytes 88 to 95.
    auto put = [&](size_t at, const void* p) {
        uint64_t v = reinterpret_cast<uintptr_t>(p);
        for (int i = 0; i < 8; ++i)
            record[at + i] = uint8_t(v >> (8 * i));
    };
    put(80, dir);
    put(88, parent);
}


TEST(TreeRecordWriter, FolderRecordGoldenBytes)
{
    Tree root = makeRoot();
    NewDir* folder = addFolder(root.get(), u"Pics");
    S::setPathName(std::u16string_view(u"/Root"), folder);
    // Each byte of the value is different, so a wrong byte order or offset shows in the
    // comparison.
    folder->fileSize = 0x0102030405060708;
    folder->blocksStartsAtSector = 0x11;
    folder->createDate = 0xAABBCCDD;
    folder->modDate = 0x01020304;
    folder->parentID = 2;
    folder->fileID = 0x1234;
    folder->fileCount = 3;
    folder->sectorsPerBlock = 256; // wider than a byte
    // Set apart from the two children really added below: the record carries both numbers, 5 for
    // the total and 2 for the direct children.
    folder->childrenCount = 5;
    folder->selected = 1;
    folder->complete = 1;
    folder->deleted = 1;
    addFile(folder, u"a", 1);
    addFile(folder, u"b", 1);

    Bytes expected = hex("01 02 03 04 05 06 07 08  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00 "
                         "00 00 00 11  AA BB CC DD  01 02 03 04  00 00 00 02  00 00 12 34  00 00 00 03 "
                         "00 00 01 00  00 00 00 05  00 00 00 02  00 00 00 00  00 00 00 00 "
                         "00 04  00 05  00 01  01 00 01 01  00 00 "
                         "00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00 "
                         "00 50 00 69 00 63 00 73 " // Pics
                         "00 2F 00 52 00 6F 00 6F 00 74"); // /Root
    putAddresses(expected, folder, root.get());

    EXPECT_EQ(TreeRecordWriter::recordOf(folder), expected);
    HFSPlusDir header = HFSPlusDir::decode(expected.data());
    EXPECT_EQ(header.sectorsPerBlock, 256u);
    EXPECT_EQ(header.dirAddress, reinterpret_cast<uintptr_t>(folder));
    EXPECT_EQ(header.parentDirAddress, reinterpret_cast<uintptr_t>(root.get()));
}

TEST(TreeRecordWriter, FileRecordGoldenBytesLeavesThePathOut)
{
    Tree file(makeNode(kNewDirFile, u"file1.jpg", 9));
    S::setPathName(std::u16string_view(u"/Root/JPG Files"), file.get());
    file->fileSize = 3000;
    file->sectorsPerBlock = 1;
    file->fileCount = 1;
    file->parentID = 8;
    file->deleted = 1;
    S::addDataExtStartBlock(1234, 6, file.get());

    // The header still gives the path's length, 00 0F for 15 units, though a file's record holds
    // no path. Whoever reads it must go by the type before skipping path bytes.
    Bytes expected = hex("00 00 00 00 00 00 0B B8  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00 "
                         "00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 08  00 00 00 09  00 00 00 01 "
                         "00 00 00 01  00 00 00 00  00 00 00 00  00 00 00 01  00 00 00 00 "
                         "00 09  00 0F  00 02  00 00 00 01  00 00 "
                         "00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00 "
                         "00 66 00 69 00 6C 00 65 00 31 00 2E 00 6A 00 70 00 67 " // file1.jpg
                         "00 00 04 D2 00 00 00 06");
    putAddresses(expected, file.get(), nullptr);
    // 96 bytes of header, 18 for the nine name units and 8 for one extent pair.
    ASSERT_EQ(expected.size(), 122u);

    TempDir dir;
    int fd = ::open(dir.file("records").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // Bytes already in the file show that the record goes to the descriptor's current position and
    // not to the start.
    ASSERT_EQ(::write(fd, "xyz", 3), 3);
    TreeRecordWriter writer;
    EXPECT_TRUE(writer.writeDir(file.get(), fd));
    ::close(fd);

    Bytes written = FixtureFiles::readAll(dir.file("records"));
    Bytes withLead = hex("78 79 7A");
    withLead.insert(withLead.end(), expected.begin(), expected.end());
    EXPECT_EQ(written, withLead);
}

TEST(TreeRecordWriter, RecordCarriesWhatItsHeaderAnnounces)
{
    struct Case {
        const char* what;
        uint16_t type;
        std::u16string name;
        uint32_t listed; // extents in the list
        uint32_t counted; // the node's dataExtCount
        size_t expectedPairs;
        size_t expectedNameUnits;
    };
    const std::vector<Case> cases = {
        {"count above the list", kNewDirFile, u"f", 2, 3, 2, 1},
        {"count below the list", kNewDirFile, u"f", 2, 1, 1, 1},
        {"no name", kNewDirFile, u"", 1, 1, 1, 0},
        {"long name written whole", kNewDirFile, std::u16string(600, u'n'), 0, 0, 0, 600},
        {"folder without extents", kNewDirFolder, u"dir", 0, 0, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree node(makeNode(c.type, c.name));
        S::setPathName(std::u16string_view(u"/p"), node.get());
        for (uint32_t i = 0; i < c.listed; ++i)
            S::addDataExtStartBlock(i, 1, node.get());
        // Set after the list is filled, so that the count can disagree with it.
        node->dataExtCount = c.counted;
        Bytes record = TreeRecordWriter::recordOf(node.get());
        HFSPlusDir header = HFSPlusDir::decode(record.data());
        // The smaller of count and list wins: 2 listed and 3 counted give 2 pairs, 2 listed and 1
        // counted give 1. The header then matches the pairs that follow.
        EXPECT_EQ(header.dataExtCount, c.expectedPairs);
        EXPECT_EQ(header.fileNameLength, c.expectedNameUnits);
        size_t path = c.type == kNewDirFolder ? 2 : 0;
        // For the folder "dir" with path "/p" this is 96 + 2 * (3 + 2) = 106 bytes; for "f" with
        // two pairs it is 96 + 2 + 16 = 114.
        EXPECT_EQ(record.size(), HFSPlusDir::kSize + 2 * (c.expectedNameUnits + path) + 8 * c.expectedPairs);
    }
}

TEST(TreeRecordWriter, FailedWritesAreReportedOnceAndReturned)
{
    Tree file(makeNode(kNewDirFile, u"f"));
    LogCapture log;
    TreeRecordWriter writer;
    // On Linux every write to this device fails for lack of space, which gives a dependable
    // failure.
    int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    EXPECT_FALSE(writer.writeDir(file.get(), full));
    EXPECT_FALSE(writer.writeDir(file.get(), full));
    ::close(full);
    EXPECT_FALSE(writer.writeDir(file.get(), -1));
    EXPECT_TRUE(writer.failureReported());
    // Three failures through one writer leave one log line, while each call still returns false.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("tree record"), std::string::npos);
}

TEST(TreeRecordWriter, AFileCarvedPastTheFirst2To32SectorsIsLeftOut)
{
    Tree root = makeRoot();
    NewDir* near = addFile(root.get(), u"near.jpg", 512);
    // An extent's start takes four bytes in the record, so UINT32_MAX is the last that fits and
    // the next sector is one too many.
    S::addDataExtStartBlock(UINT32_MAX, 1, near);
    NewDir* far = addFile(root.get(), u"far.jpg", 512);
    S::addDataExtStartBlock(uint64_t(UINT32_MAX) + 1, 1, far);
    EXPECT_TRUE(TreeRecordWriter::fitsRecord(near));
    EXPECT_FALSE(TreeRecordWriter::fitsRecord(far));
    EXPECT_TRUE(TreeRecordWriter::fitsRecord(root.get())) << "a folder has no extents";

    TempDir dir;
    std::string path = dir.file("records");
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    TreeRecordWriter writer;
    LogCapture log;
    // The refusal comes before any byte is written, so the next record follows without a gap or a
    // fragment.
    EXPECT_FALSE(writer.writeDir(far, fd));
    EXPECT_TRUE(writer.writeDir(near, fd));
    ::close(fd);
    EXPECT_EQ(FixtureFiles::readAll(path), TreeRecordWriter::recordOf(near)) << "nothing of the file that does not fit";
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("far.jpg"), std::string::npos);
}

TEST(TreeRecordWriter, HostUnitsTurnBigEndianInPlace)
{
    std::u16string units = u"AB";
    TreeRecordWriter::convertHostUniCharArrayToBig(units.data(), 0);
    // A count of zero or less must leave the units untouched.
    TreeRecordWriter::convertHostUniCharArrayToBig(units.data(), -3);
    EXPECT_EQ(units, u"AB");
    TreeRecordWriter::convertHostUniCharArrayToBig(units.data(), 1);
    const auto* bytes = reinterpret_cast<const uint8_t*>(units.data());
    // 'A' is 0x0041, so the high byte 00 now comes first. The count was 1, which leaves 'B' in
    // host order.
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0x41);
    EXPECT_EQ(units[1], u'B');
}

} // namespace
