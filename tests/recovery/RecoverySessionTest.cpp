// The recovery-session file: its header and records byte for byte, round trips of the writer
// and the reader, the reader's refusals of damaged files, the writer's failures, the rebuild of
// a tree read back and the check whether the session's disk is present.
#include "ArchiveFraming.h"
#include "BoundedFileReader.h"
#include "ByteReaders.h"
#include "ByteWriters.h"
#include "DeviceBackend.h"
#include "Extent.h"
#include "FatToolImage.h"
#include "HFSPlusDir.h"
#include "HexBytes.h"
#include "HfsImageBuilder.h"
#include "HfsScanSupport.h"
#include "InMemoryDevice.h"
#include "KeyedArchiver.h"
#include "LoopDevice.h"
#include "NewDirViewStore.h"
#include "RecoverySessionFile.h"
#include "RecoverySessionReader.h"
#include "RecoverySessionWriter.h"
#include "SessionDiskCheck.h"
#include "SessionTestSupport.h"
#include "SessionTreeRebuild.h"
#include "TempDir.h"
#include "TestMount.h"
#include "TestTrees.h"
#include "Volume.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sstream>
#include <unistd.h>

namespace {

using namespace sessiontest;
using Bytes = std::vector<uint8_t>;
using File = RecoverySessionFile;

// Base for the suites that decode archived objects. GoogleTest runs SetUpTestSuite once for each
// suite built on it, so the two registrations are repeated in one process. Without them the reader
// would have no decoder for the Volume at the head of a session, and the good sessions in these
// tests would be refused.
class Registered : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Volume::registerArchiveClass();
        // Extent is registered so that a session with an Extent in place of its Volume is refused
        // for holding the wrong class. Frobnicator, below, is left unregistered and covers the
        // unknown class.
        Extent::registerArchiveClass();
    }
};

// The state a round trip stores: the partition lists of a found volume, sectors 0 to 4.
File::ScanState foundVolumeState()
{
    // Both lists are filled whatever the modes say; which of them reach the file is decided by the
    // writer, as the SessionModes cases show. The arrays are made anew on every call, so a test
    // may rewrite a "Path" in place without changing another test's state.
    File::ScanState state;
    state.scanMode = 5;
    state.rawSearchMode = 4;
    state.isPTListOrPTScanListChosen = 1;
    state.partitionListDictArray = Array::make({Value(
        Dict::make({{"Path", "/dev/sdx"}, {"Volume Start", Value::unsignedInteger(40)}, {"Volume Name", "Mac"}}))});
    state.partitionScanListDictArray = Array::make(
        {Value(Dict::make({{"Path", "/dev/sdx"}, {"Volume Validity", Value::integer(90)}, {"Volume Name", "Lost"}}))});
    Bytes sectors(5 * 512);
    // The bytes wrap at 256: byte 36 is 252, byte 37 is 259 - 256 = 3. As 7 is odd, the pattern
    // repeats after 256 bytes and not before, so data shifted by fewer bytes than that compares
    // unequal.
    for (size_t i = 0; i < sectors.size(); ++i)
        sectors[i] = uint8_t(i * 7);
    state.first5Sectors = sectors;
    return state;
}

// A saved session together with the directory it lies in. path is initialised from dir, so dir
// must stay declared before it, and a test has to keep this object for as long as it opens the
// path.
struct Saved {
    TempDir dir;
    std::string path = dir.file("session.kvd");
    RecoverySessionWriter::Result result;
};

// Saves without an owner to hand the file to and without hooks. The outcome is not checked here:
// the caller looks at result.saved, and root stays the caller's.
std::unique_ptr<Saved> save(const std::shared_ptr<Volume>& volume, const File::ScanState& state, const NewDir* root)
{
    auto saved = std::make_unique<Saved>();
    saved->result = RecoverySessionWriter::saveScanInfo(saved->path, volume, state, root, std::nullopt);
    return saved;
}

// Opens the file as the program does, through openForReading, and closes the descriptor before
// returning, so the result must not depend on it. EXPECT is used because the fatal ASSERT macros
// need a function returning void; after a failed open the reader is simply called with the bad
// descriptor.
RecoverySessionReader::Result openSession(const std::string& path)
{
    std::string error;
    int fd = File::openForReading(path, error);
    EXPECT_GE(fd, 0) << error;
    RecoverySessionReader::Result read = RecoverySessionReader::openScanInfo(fd);
    close(fd);
    return read;
}

// The offset of the first tree record: past the header, the volume and what follows it.
size_t treeOffset(const std::shared_ptr<Volume>& volume, const File::ScanState& state)
{
    // The writer's own appendScanInfo measures what lies before the tree, so the offset follows
    // the format. It is right only for the same volume and state that were saved: another path or
    // an added list changes the length.
    Bytes head;
    RecoverySessionWriter::appendScanInfo(head, volume, state);
    return File::kHeaderSize + head.size();
}

// ---- the header ----

TEST(RecoverySessionFileHeader, GoldenBytes)
{
    const Bytes complete =
        hex("00 00 00 92 62 70 6C 69 73 74 30 30 D4 01 03 05 09 02 04 06 0A 59 24 61 72 63 68 69 76 65 72 5F "
            "10 0F 4E 53 4B 65 79 65 64 41 72 63 68 69 76 65 72 58 24 76 65 72 73 69 6F 6E 12 00 01 86 A0 58 "
            "24 6F 62 6A 65 63 74 73 A2 07 08 55 24 6E 75 6C 6C 58 43 6F 6D 70 6C 65 74 65 54 24 74 6F 70 D1 "
            "0B 0C 54 72 6F 6F 74 80 01 08 11 1B 2D 36 3B 44 47 4D 56 5B 5E 63 00 00 00 00 00 00 01 01 00 00 "
            "00 00 00 00 00 0D 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 65 00 00 00 C0 62 70 6C 69 73 74 "
            "30 30 D4 01 03 05 09 02 04 06 0A 59 24 61 72 63 68 69 76 65 72 5F 10 0F 4E 53 4B 65 79 65 64 41 "
            "72 63 68 69 76 65 72 58 24 76 65 72 73 69 6F 6E 12 00 01 86 A0 58 24 6F 62 6A 65 63 74 73 A2 07 "
            "08 55 24 6E 75 6C 6C 5F 10 34 56 79 6E 20 56 69 76 61 72 69 72 69 20 44 69 76 61 72 69 72 6F 20 "
            "52 65 63 6F 76 65 72 79 20 53 65 73 73 69 6F 6E 20 56 65 72 73 69 6F 6E 20 31 2E 30 2E 31 54 24 "
            "74 6F 70 D1 0B 0C 54 72 6F 6F 74 80 01 08 11 1B 2D 36 3B 44 47 4D 84 89 8C 91 00 00 00 00 00 00 "
            "01 01 00 00 00 00 00 00 00 0D 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 93");
    // The archives are followed by zeros up to kHeaderSize in both headers. The finished and the
    // unfinished header therefore take the same room, and the volume begins at one fixed offset.
    Bytes expected = complete;
    expected.resize(File::kHeaderSize, 0);
    EXPECT_EQ(File::header(true), expected);
    // While it is written: the marker's archive alone, of the same length ("UnComple").
    Bytes incomplete(complete.begin(), complete.begin() + 150);
    const Bytes marker = hex("55 6E 43 6F 6D 70 6C 65");
    std::copy(marker.begin(), marker.end(), incomplete.begin() + 0x52);
    incomplete.resize(File::kHeaderSize, 0);
    EXPECT_EQ(File::header(false), incomplete);
}

// The checks go marker first, then version. Whatever has no readable marker, be it empty, zeroed
// or cut, counts as Incomplete; the second archive matters only behind a good marker, and then a
// foreign text gives OtherVersion while something that is not text gives Damaged.
TEST(RecoverySessionFileHeader, ChecksTheMarkerAndTheVersion)
{
    auto check = [](const Bytes& b) { return File::checkHeader(b.data(), b.size()); };
    EXPECT_EQ(check(File::header(true)).state, File::HeaderState::Complete);
    EXPECT_EQ(check(File::header(false)).state, File::HeaderState::Incomplete);
    EXPECT_EQ(check(Bytes(1024, 0)).state, File::HeaderState::Incomplete);
    EXPECT_EQ(check(Bytes()).state, File::HeaderState::Incomplete);
    // Built without the zero padding, so this also shows that a header shorter than kHeaderSize
    // gets its verdict from the archives it holds. The foreign version text is handed back for the
    // caller to show.
    Bytes other;
    ArchiveFraming::appendFramedArchive(other, std::string("Complete"));
    ArchiveFraming::appendFramedArchive(other, std::string("Vyn Recovery Session Version 0.9"));
    File::HeaderCheck found = check(other);
    EXPECT_EQ(found.state, File::HeaderState::OtherVersion);
    EXPECT_EQ(found.version, "Vyn Recovery Session Version 0.9");
    Bytes noText;
    ArchiveFraming::appendFramedArchive(noText, std::string("Complete"));
    // A sound archive of a number: there is no version text to report, hence Damaged and not
    // OtherVersion.
    ArchiveFraming::appendFramedArchive(noText, Value::integer(101));
    EXPECT_EQ(check(noText).state, File::HeaderState::Damaged);
    // A marker that is an object, not a string, is no marker; nor one whose length runs on.
    Bytes object;
    ArchiveFraming::appendFramedArchive(object, Value(std::make_shared<Extent>(1, 2)));
    EXPECT_EQ(check(object).state, File::HeaderState::Incomplete);
    Bytes cut = File::header(true);
    // Only the length in front of the first archive is overwritten; the archive's bytes stay good.
    // The verdict therefore comes from the length check and not from a failed decode.
    putBE32(cut.data(), 5000);
    EXPECT_EQ(check(cut).state, File::HeaderState::Incomplete);
}

TEST(RecoverySessionFileHeader, OpensRegularFilesOnlyWithoutFollowingALink)
{
    TempDir dir;
    std::string file = dir.write("a.kvd", File::header(true));
    // The link leads to the good session file made just above, so being a link is the only ground
    // for refusing it.
    std::filesystem::create_symlink(file, dir.file("link.kvd"));
    std::filesystem::create_directory(dir.file("folder.kvd"));
    // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
    // here, so an openForReading that waited would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(dir.file("pipe.kvd").c_str(), 0600), 0);
    std::string error;
    int fd = File::openForReading(file, error);
    EXPECT_GE(fd, 0);
    close(fd);
    for (const char* name : {"link.kvd", "folder.kvd", "pipe.kvd", "missing.kvd"}) {
        // Cleared on every pass, or the message of the previous name would satisfy the check for
        // this one.
        error.clear();
        EXPECT_EQ(File::openForReading(dir.file(name), error), -1) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}

// ---- records ----

// A folder's record says how many child records follow it: those actually written. A file
// whose extent starts past 2^32 blocks is left out and counted, and its sibling follows its
// folder at once.
TEST_F(Registered, TreeRecordsGoldenBytesCountTheChildrenWritten)
{
    Tree root = makeRoot();
    // Set by hand to differ from the number of child records. The golden bytes keep both: the
    // node's own childrenCount of 2, and 1 for the single child record that follows.
    root->childrenCount = 2;
    NewDir* kept = addFile(root.get(), u"ab", 3000);
    kept->sectorsPerBlock = 1;
    NewDirStore::addDataExtStartBlock(1234, 6, kept);
    NewDir* far = addFile(root.get(), u"far", 10);
    // Block 2^33 does not fit the four bytes a record has for an extent's start. Cutting it down
    // would store another place on the disk, so the whole file is left out.
    NewDirStore::addDataExtStartBlock(uint64_t(1) << 33, 1, far);
    TempDir dir;
    int fd = ::open(dir.file("tree").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    uint64_t records = 0;
    uint64_t leftOut = 0;
    std::string error;
    ASSERT_TRUE(RecoverySessionWriter::writeDir(root.get(), fd, true, {}, records, leftOut, error)) << error;
    close(fd);
    // Root and "ab" are the two records written; "far" appears only in leftOut. The write as a
    // whole still succeeds.
    EXPECT_EQ(records, 2u);
    EXPECT_EQ(leftOut, 1u);
    // A record is 96 fixed bytes, then the name and the path in two-byte units, then eight bytes
    // for each extent. Root takes 96 + 8 + 2 = 106 bytes, which is why the offsets for the second
    // record below start from 106.
    Bytes expected = hex(
        // Root: folder, fileID 2, parentID 1, childrenCount 2, one child record, name "Root",
        // path "1"
        "00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00 "
        "00 00 00 00 00 00 00 01  00 00 00 02 00 00 00 00  00 00 00 00 00 00 00 02  00 00 00 01 00 00 00 00 "
        "00 00 00 00 00 04 00 01  00 01 00 00 00 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00 "
        "00 52 00 6F 00 6F 00 74  00 31 "
        // ab: file of 3000 bytes, fileCount 1, one block per sector, one extent 1234+6
        "00 00 00 00 00 00 0B B8  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00 "
        "00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 01  00 00 00 01 00 00 00 00  00 00 00 00 00 00 00 01 "
        "00 00 00 00 00 02 00 00  00 02 00 00 00 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00 "
        "00 61 00 62 00 00 04 D2  00 00 00 06");
    // The identities are the nodes' addresses, least significant byte first.
    auto putAddress = [&](size_t at, const void* p) { putLE64(expected.data() + at, reinterpret_cast<uintptr_t>(p)); };
    // Offset 80 of a record holds the node's own address and offset 88 its parent's. They change
    // from run to run, so they are patched into the expected bytes; Root has no parent and keeps
    // zeros at 88.
    putAddress(80, root.get());
    putAddress(106 + 80, kept);
    putAddress(106 + 88, root.get());
    EXPECT_EQ(fileBytes(dir.file("tree")), expected);
}

// ---- round trips ----

struct ModesCase {
    // One combination of modes and what must come back with it. The two flags say which of the
    // stored state's lists the reader should return; -1 in chosen stands for no choice.
    const char* name;
    int rawSearchMode;
    int chosen;
    bool partitionList;
    bool foundVolumeList;
};

class SessionModes : public Registered, public ::testing::WithParamInterface<ModesCase> {};

// Saves one tree and one state under different modes, checks the raw bytes of the modes, then
// reads the session back and compares it field by field. Reading the raw bytes as well catches a
// change made alike in writer and reader, which a round trip alone would pass.
TEST_P(SessionModes, KeepTheTreeTheModesAndTheListsTheyStore)
{
    const ModesCase& c = GetParam();
    auto volume = partitionVolume("/dev/sdx", 100000, 40);
    volume->setVolumeName("Mac");
    // The state carries both lists in every case. A list that is absent after reading was
    // therefore dropped because of the modes and not because it was never there.
    File::ScanState state = foundVolumeState();
    state.rawSearchMode = c.rawSearchMode;
    state.isPTListOrPTScanListChosen = c.chosen;
    Tree tree = sampleTree();
    auto saved = save(volume, state, tree.get());
    ASSERT_TRUE(saved->result.saved) << saved->result.error;
    // Root and the six entries below it, each with one record.
    EXPECT_EQ(saved->result.records, 7u);
    EXPECT_EQ(saved->result.leftOut, 0u);

    std::string error;
    int fd = File::openForReading(saved->path, error);
    EXPECT_EQ(File::checkHeader(fd).state, File::HeaderState::Complete);
    close(fd);
    // The modes stand as unsigned 32-bit numbers, "none" as all bits set.
    Bytes bytes = fileBytes(saved->path);
    // The volume is framed once more just to learn its length: the modes follow it directly, as
    // three big-endian numbers of four bytes at offsets 0, 4 and 8. A chosen value of -1 is found
    // there as 0xFFFFFFFF and must come back as -1.
    Bytes head;
    ArchiveFraming::appendFramedArchive(head, Value(volume));
    const uint8_t* modes = bytes.data() + File::kHeaderSize + head.size();
    EXPECT_EQ(readBE32(modes), 5u);
    EXPECT_EQ(readBE32(modes + 4), uint32_t(c.rawSearchMode));
    EXPECT_EQ(readBE32(modes + 8), uint32_t(c.chosen));

    RecoverySessionReader::Result read = openSession(saved->path);
    ASSERT_TRUE(read.session) << read.error;
    const RecoverySessionReader::Session& s = *read.session;
    EXPECT_EQ(s.volume->path, "/dev/sdx");
    EXPECT_EQ(s.volume->volumeName, "Mac");
    EXPECT_EQ(s.volume->startSector, 40u);
    EXPECT_EQ(s.volume->sizeInSect, 100000u);
    EXPECT_EQ(s.state.scanMode, 5);
    EXPECT_EQ(s.state.rawSearchMode, c.rawSearchMode);
    EXPECT_EQ(s.state.isPTListOrPTScanListChosen, c.chosen);
    // Fatal checks, since the comparisons below use the lists' contents and have no use for a list
    // that did not arrive. The lists read back are new objects, so they are compared by their
    // descriptions.
    ASSERT_EQ(s.state.partitionListDictArray != nullptr, c.partitionList);
    ASSERT_EQ(s.state.partitionScanListDictArray != nullptr, c.foundVolumeList);
    if (c.partitionList)
        EXPECT_EQ(Value(s.state.partitionListDictArray).description(),
            Value(state.partitionListDictArray).description());
    if (c.foundVolumeList)
        EXPECT_EQ(Value(s.state.partitionScanListDictArray).description(),
            Value(state.partitionScanListDictArray).description());
    EXPECT_EQ(s.state.first5Sectors, state.first5Sectors);
    // The tree as stored: every field, in order.
    EXPECT_EQ(describe(s.root.get()), describe(tree.get()));
    EXPECT_EQ(s.rootHeader.childrenCount, tree->childrenCount);
    EXPECT_EQ(s.rootHeader.selected, 1);
}

// Raw mode 4 with choice 1 keeps both lists, and mode 5 with choice 0 keeps the partition list
// alone. Mode 4 without a choice, and mode 3 even with choice 1, keep neither.
INSTANTIATE_TEST_SUITE_P(Modes, SessionModes,
    ::testing::Values(ModesCase{"FoundVolume", 4, 1, true, true}, ModesCase{"Partition", 5, 0, true, false},
        ModesCase{"DriveList", 4, -1, false, false}, ModesCase{"NoCatalogueMode", 3, 1, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Registered, ARootAloneIsOneRecordAndOpensAsAnEmptyRoot)
{
    auto volume = partitionVolume("/dev/sdx", 1000);
    Tree root = makeRoot();
    auto saved = save(volume, {}, root.get());
    ASSERT_TRUE(saved->result.saved);
    EXPECT_EQ(saved->result.records, 1u);
    RecoverySessionReader::Result read = openSession(saved->path);
    ASSERT_TRUE(read.session) << read.error;
    EXPECT_EQ(read.session->root->childrenArrayCount, 0u);
    // The empty state had no sectors, and that must come back as an absent value and not as an
    // empty or zeroed buffer: the disk check treats a session without sectors differently.
    EXPECT_FALSE(read.session->state.first5Sectors);
    // The rebuild takes the tree over, so the session's root must not be used after this line.
    Tree rebuilt = SessionTreeRebuild::setSelectedVolumeDirRoot(std::move(read.session->root), true);
    EXPECT_EQ(NewDirStore::fileNameOfDir(rebuilt.get()), u"Root");
    EXPECT_EQ(rebuilt->childrenArrayCount, 0u);
}

// Folders deeper than the file may hold are left out, counted, and the rest opens.
TEST_F(Registered, FoldersTooDeepAreLeftOutAndCounted)
{
    Tree root = makeRoot();
    NewDir* folder = root.get();
    // Builds a single chain: each folder holds one file and the next folder. A file thus lies one
    // level deeper than the folder it is in, which decides the counts below.
    for (uint32_t depth = 1; depth <= File::kMaxTreeDepth + 2; ++depth) {
        folder = addFolder(folder, u"d");
        addFile(folder, u"f", 1);
    }
    auto saved = save(partitionVolume("/dev/sdx", 1000), {}, root.get());
    ASSERT_TRUE(saved->result.saved);
    // The chain has two folders more than the limit. Both go, and so do three files: those inside
    // the two folders, and the one in the last kept folder, which itself lies a level too deep.
    EXPECT_EQ(saved->result.leftOut, 3u + 2u) << "the folder past the limit, its file, its folder and its file";
    RecoverySessionReader::Result read = openSession(saved->path);
    ASSERT_TRUE(read.session) << read.error;
    // With a limit of 1024 the folders at depths 1 to 1024 are kept, and the files of the first
    // 1023 of them: 1024 + 1023 = 2047 entries below the root, which is 2 * 1024 - 1.
    EXPECT_EQ(describe(read.session->root.get()).size(), 2 * File::kMaxTreeDepth - 1);
}

// ---- damaged files ----

struct Damage {
    const char* name;
    // Changes the bytes of a good session of sampleTree(); tree is the offset of its first
    // record.
    std::function<void(Bytes& bytes, size_t tree)> change;
};

// One object as a session stores it: a four-byte big-endian length, then the archive.
Bytes framed(const Value& object)
{
    Bytes out;
    ArchiveFraming::appendFramedArchive(out, object);
    return out;
}

// An object of a class no decoder is registered for.
class Frobnicator : public Archivable {
public:
    std::string className() const override { return "Frobnicator"; }
    // One encoded field is enough for a well-formed archive. Encoding needs no registration, so
    // the reader meets sound bytes and fails on the class name alone.
    void encodeWithCoder(KeyedArchiver& coder) const override { coder.encodeInt(1, "x"); }
};

// The session of a Volume archive that is replaced by another object's.
void replaceVolume(Bytes& bytes, const Value& object)
{
    // The end of the old volume comes from its own length field: four bytes of length plus the
    // archive. Everything behind it is moved and not changed, so the new object is the only thing
    // wrong. Offsets worked out before this call no longer hold if the lengths differ.
    size_t end = File::kHeaderSize + 4 + readBE32(bytes.data() + File::kHeaderSize);
    Bytes replacement = framed(object);
    bytes.erase(bytes.begin() + File::kHeaderSize, bytes.begin() + end);
    bytes.insert(bytes.begin() + File::kHeaderSize, replacement.begin(), replacement.end());
}

// The offsets count from the root record: its child count is at 56, extent count at 60, name
// length at 68 and path length at 70. In the state used here, 5 * 512 bytes of sectors and their
// four-byte length lie right before the tree, so cutting two bytes more ends the file inside the
// last mode. The oversized counts must be held against the bytes that remain: 0x10000000 extents
// of eight bytes would be 2 GiB.
const Damage kDamages[] = {
    {"CutInTheHeader", [](Bytes& b, size_t) { b.resize(500); }},
    {"CutInTheVolume", [](Bytes& b, size_t) { b.resize(File::kHeaderSize + 100); }},
    {"CutInTheModes", [](Bytes& b, size_t tree) { b.resize(tree - 5 * 512 - 4 - 2); }},
    {"CutInTheSectors", [](Bytes& b, size_t tree) { b.resize(tree - 100); }},
    {"CutInTheRootRecord", [](Bytes& b, size_t tree) { b.resize(tree + 50); }},
    {"CutInTheLastRecord", [](Bytes& b, size_t) { b.pop_back(); }},
    {"NameLengthPastTheEnd", [](Bytes& b, size_t tree) { putBE16(b.data() + tree + 68, 0xFFFF); }},
    {"PathLengthPastTheEnd", [](Bytes& b, size_t tree) { putBE16(b.data() + tree + 70, 0xFFFF); }},
    {"ExtentCountPastTheEnd", [](Bytes& b, size_t tree) { putBE32(b.data() + tree + 60, 0x10000000); }},
    {"ChildCountPastTheEnd", [](Bytes& b, size_t tree) { putBE32(b.data() + tree + 56, 0xFFFFFFFF); }},
    {"VolumeLengthPastTheEnd", [](Bytes& b, size_t) { putBE32(b.data() + File::kHeaderSize, 0x7FFFFFFF); }},
    {"VolumeOfAnUnknownClass", [](Bytes& b, size_t) { replaceVolume(b, Value(std::make_shared<Frobnicator>())); }},
    {"VolumeOfAnotherArchivedClass", [](Bytes& b, size_t) { replaceVolume(b, Value(std::make_shared<Extent>(1, 2))); }},
    {"VolumeThatIsAString", [](Bytes& b, size_t) { replaceVolume(b, std::string("Volume")); }},
    {"VolumeThatIsNoArchive", [](Bytes& b, size_t) { b[File::kHeaderSize + 4] ^= 0xFF; }},
};

class DamagedSession : public Registered, public ::testing::WithParamInterface<Damage> {};

// Damages a session that is known to be good and expects no session at all, even when just the
// final byte is gone. A part of the tree is never handed over, and the error text has to say
// something.
TEST_P(DamagedSession, IsRefusedWithNothingRead)
{
    auto volume = partitionVolume("/dev/sdx", 100000, 40);
    // Sectors but no lists: the cut positions in kDamages count on the modes, the sectors' length
    // and the sectors being the last things before the tree.
    File::ScanState state;
    state.first5Sectors = foundVolumeState().first5Sectors;
    Tree tree = sampleTree();
    auto saved = save(volume, state, tree.get());
    ASSERT_TRUE(saved->result.saved);
    Bytes bytes = fileBytes(saved->path);
    // The offset must come from the same volume and state as the save above, or the damage would
    // land elsewhere in the file.
    GetParam().change(bytes, treeOffset(volume, state));
    writeBytes(saved->path, bytes);
    RecoverySessionReader::Result read = openSession(saved->path);
    EXPECT_FALSE(read.session);
    EXPECT_FALSE(read.error.empty());
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedSession, ::testing::ValuesIn(kDamages),
    [](const auto& info) { return std::string(info.param.name); });

// The records of a chain of folders, each holding the next: 100,000 levels.
TEST_F(Registered, ATreeDeeperThanTheLimitIsRefusedWithoutRecursion)
{
    auto volume = partitionVolume("/dev/sdx", 1000);
    Tree root = makeRoot();
    auto saved = save(volume, {}, root.get());
    Bytes bytes = fileBytes(saved->path);
    const size_t tree = treeOffset(volume, {});
    // Keeps the header, the volume and the modes of a real session and drops its root record. The
    // first record of the loop below takes that place.
    bytes.resize(tree);
    for (int level = 0; level < 100000; ++level) {
        HFSPlusDir h;
        h.fileType = kNewDirFolder;
        // Each record announces the one child that follows, and the last announces none. The
        // counts and the file's length agree, so the depth is all there is to refuse.
        h.childrenArrayCount = level + 1 < 100000 ? 1 : 0;
        HFSPlusDir::Bytes record = h.encode();
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    writeBytes(saved->path, bytes);
    RecoverySessionReader::Result read = openSession(saved->path);
    EXPECT_FALSE(read.session);
    // The limit must be met while reading. Building all 100,000 levels first, or going down them
    // by recursion, could use up the stack, and the test would crash instead of fail.
    EXPECT_NE(read.error.find("deeper than 1024"), std::string::npos) << read.error;
}

TEST_F(Registered, ListsThatAreNotListsOfRecordsAreRefused)
{
    auto volume = partitionVolume("/dev/sdx", 1000);
    // Three ways to be wrong: not an array, an array of text, and an array of objects of a
    // registered class. All three are sound archives, so the reader has to look at the type of the
    // list and of its elements.
    for (const Value& list : {Value(std::string("list")), Value(Array::make({Value("x")})),
             Value(Array::make({Value(std::make_shared<Extent>(1, 1))}))}) {
        Bytes bytes = File::header(true);
        ArchiveFraming::appendFramedArchive(bytes, Value(volume));
        // The scan mode, the raw search mode and the choice, in file order. The choice of 0 makes
        // the reader expect a partition list directly behind them.
        for (uint32_t mode : {0u, 4u, 0u}) {
            bytes.resize(bytes.size() + 4);
            putBE32(bytes.data() + bytes.size() - 4, mode);
        }
        ArchiveFraming::appendFramedArchive(bytes, list);
        TempDir dir;
        writeBytes(dir.file("s.kvd"), bytes);
        RecoverySessionReader::Result read = openSession(dir.file("s.kvd"));
        EXPECT_FALSE(read.session);
        // The file ends after the list, so a reader that accepted the list would still fail for
        // want of a tree. Only the error text shows that the list itself was refused.
        EXPECT_NE(read.error.find("partition list"), std::string::npos) << read.error;
    }
}

// ---- the writer's failures ----

struct Target {
    // One way for a save to fail: a file system that is too small, one that is read-only, or a
    // folder standing where the session file should go.
    const char* name;
    uint64_t tmpfsBytes; // a tmpfs as the target folder, 0 for none
    bool readOnly;
    bool nameIsAFolder;
};

class FailedSave : public Registered, public ::testing::WithParamInterface<Target> {};

// Whatever fails, a session file that was there keeps its bytes and no temporary file stays.
TEST_P(FailedSave, LeavesTheFileThatWasThere)
{
    const Target& t = GetParam();
    TempDir dir;
    std::string folder = dir.file("target");
    std::filesystem::create_directory(folder);
    std::unique_ptr<TestMount> mount;
    // Mounting a file system needs rights a test run may not have, so these cases are skipped, not
    // failed, when the mount does not succeed. The folder case works in the plain temporary
    // directory.
    if (t.tmpfsBytes) {
        mount = TestMount::tmpfs(t.tmpfsBytes);
        if (!mount->mounted())
            GTEST_SKIP() << mount->why();
        folder = mount->path();
    }
    const std::string path = folder + "/old.kvd";
    const Bytes old = {'o', 'l', 'd'};
    if (t.nameIsAFolder)
        std::filesystem::create_directory(path);
    else
        writeBytes(path, old);
    // Done after the old file is written, since nothing can be put on the mount once it is
    // read-only.
    if (t.readOnly)
        ASSERT_TRUE(mount->remount(true));

    // A tree large enough to fill the small target.
    Tree root = makeRoot();
    // A record takes 96 bytes plus a name of at least 44 units, so at least 184 bytes. 3000 of
    // them make 552,000 bytes or more, well past the 65,536 of the small target, and the save runs
    // out of room midway.
    for (int i = 0; i < 3000; ++i)
        addFile(root.get(), u"a file with a long name to fill the target " + Utf16::fromUtf8(std::to_string(i)), 1);
    RecoverySessionWriter::Result result =
        RecoverySessionWriter::saveScanInfo(path, partitionVolume("/dev/sdx", 1000), {}, root.get(), std::nullopt);
    EXPECT_FALSE(result.saved);
    EXPECT_FALSE(result.error.empty());
    if (!t.nameIsAFolder)
        EXPECT_EQ(fileBytes(path), old);
    else
        EXPECT_TRUE(std::filesystem::is_directory(path));
    // Every entry of the folder is listed, so a leftover of the failed save shows under whatever
    // name it was written.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"old.kvd"});
}

INSTANTIATE_TEST_SUITE_P(Targets, FailedSave,
    ::testing::Values(Target{"Full", 64 * 1024, false, false}, Target{"ReadOnly", 1 << 20, true, false},
        Target{"NameIsAFolder", 0, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Registered, ASaveReplacesTheFileWholeAndHandsItToItsOwner)
{
    TempDir dir;
    const std::string path = dir.file("s.kvd");
    writeBytes(path, {'o', 'l', 'd'});
    Tree root = sampleTree();
    // Only root may give a file to another user. As root the test hands it to 4321, which shows
    // the change of owner; otherwise it uses its own id. The same number serves as the group.
    const uid_t owner = geteuid() == 0 ? 4321 : geteuid();
    RecoverySessionWriter::Result result = RecoverySessionWriter::saveScanInfo(path, partitionVolume("/dev/sdx", 1000),
        {}, root.get(), RecoverySessionWriter::Owner{owner, owner});
    ASSERT_TRUE(result.saved) << result.error;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, owner);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    Bytes bytes = fileBytes(path);
    // The file in place carries the finished header and not the one used while writing, which a
    // reader would take as Incomplete.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + File::kHeaderSize), File::header(true));
    // One entry in the directory: the session itself. The old file was replaced, and no temporary
    // file stands beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A save that is stopped (its tree is wanted elsewhere) is a failed one.
TEST_F(Registered, AStoppedSaveLeavesNothing)
{
    TempDir dir;
    Tree root = makeRoot();
    // With the root this makes 501 records, so the save is still far from its end when it is told
    // to stop.
    for (int i = 0; i < 500; ++i)
        addFile(root.get(), u"f", 1);
    RecoverySessionWriter::Hooks hooks;
    std::vector<uint64_t> told;
    hooks.recordsWritten = [&](uint64_t n) { told.push_back(n); };
    // Asks to stop once two reports have come. Reports come every 100 records, so the save must
    // end before a third one at 300, and told shows exactly 100 and 200.
    hooks.stopRequested = [&] { return told.size() == 2; };
    RecoverySessionWriter::Result result = RecoverySessionWriter::saveScanInfo(dir.file("s.kvd"),
        partitionVolume("/dev/sdx", 1000), {}, root.get(), std::nullopt, hooks);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(told, (std::vector<uint64_t>{100, 200}));
    // There was no session before, so the directory must be empty: neither an unfinished session
    // nor a temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);
}

// ---- the rebuild ----

TEST_F(Registered, TheRebuildMakesCountsAndPathsAnewFromWhatWasRead)
{
    Tree read = sampleTree();
    read->childrenCount = 999; // what the file said; the copy counts for itself
    // Passing true asks for the direct arrays of children as well, which the checks below use to
    // reach the nodes. With false they stay null, as the next test shows.
    Tree root = SessionTreeRebuild::setSelectedVolumeDirRoot(std::move(read), true);
    EXPECT_EQ(NewDirStore::fileNameOfDir(root.get()), u"Root");
    EXPECT_EQ(NewDirStore::pathNameOfDir(root.get()), u"1");
    EXPECT_EQ(root->fileID, 2u);
    EXPECT_EQ(root->parentID, 1u);
    EXPECT_EQ(root->sectorsPerBlock, 8u);
    EXPECT_EQ(root->selected, 1) << "saving enters marked folders only";
    // The counts cover everything below a folder and not just its direct children: Docs accounts
    // for itself and the 3 entries below it, and two more lie elsewhere under the root.
    EXPECT_EQ(root->childrenCount, 6u);
    EXPECT_EQ(root->fileCount, 3u);
    // The first two sizes are the files below Docs, 20,512 bytes together as checked further down;
    // the third lies outside Docs.
    EXPECT_EQ(root->fileSize, 20000u + 512u + (1u << 20));
    EXPECT_EQ(root->deleted, 1) << "a deleted file lies below";
    // Compared with a fresh sample tree, because the first one was given to the rebuild.
    Tree expected = sampleTree();
    EXPECT_EQ(describe(root.get(), false), describe(expected.get(), false));

    NewDir* docs = root->childrenDirectArray[0];
    NewDir* a = docs->childrenDirectArray[0];
    NewDir* old = docs->childrenDirectArray[1];
    EXPECT_EQ(NewDirStore::pathNameOfDir(docs), u"1/Root") << "made anew, the stored path is not used";
    // A node's path is its parent's path, a slash and its parent's name. Root has path "1", so
    // Docs gets "1/Root", and Old, inside Docs, gets "1/Root/Docs".
    EXPECT_EQ(NewDirStore::pathNameOfDir(old), u"1/Root/Docs");
    EXPECT_EQ(docs->createDate, 0u) << "a folder's dates are not copied";
    EXPECT_EQ(docs->fileID, 0u);
    EXPECT_EQ(a->fileID, 0u);
    EXPECT_EQ(a->complete, 0);
    // The parent pointer has to lead into the new tree. One still aimed at the tree that was read
    // would dangle once that tree is freed.
    EXPECT_EQ(a->pndirPointer, docs);
    EXPECT_EQ(docs->childrenCount, 3u);
    EXPECT_EQ(docs->fileCount, 2u);
    EXPECT_EQ(docs->fileSize, 20512u);
    EXPECT_EQ(docs->deleted, 1) << "a folder above a deleted file is deleted";
    EXPECT_EQ(a->fileCount, 1u);
    // The deleted-only view's lists: Old below Docs, Docs below Root, gone.jpg below Old.
    EXPECT_EQ(namesOf(NewDirStore::deletedChildren(root.get())), Names{u"Docs"});
    EXPECT_EQ(namesOf(NewDirStore::deletedChildren(docs)), Names{u"Old"});
    EXPECT_EQ(namesOf(NewDirStore::deletedChildren(old)), Names{u"gone.jpg"});
    // The deleted children have a direct array of their own beside the linked list, and both must
    // name the same node.
    ASSERT_NE(docs->deletedChildrenDirectArray, nullptr);
    EXPECT_EQ(docs->deletedChildrenDirectArray[0], old);
}

// A node that is neither a file nor a folder (a damaged record) is left out of the copy.
TEST_F(Registered, TheRebuildLeavesOutEntriesOfNoKind)
{
    Tree read = makeRoot();
    addFile(read.get(), u"a", 10);
    // 7 is neither the file nor the folder type. The node is put between two files, so the copy
    // must also join "a" to "b" correctly after leaving it out.
    NewDir* odd = makeNode(7, u"odd");
    odd->pndirPointer = read.get();
    NewDirStore::addChild(odd, read.get());
    addFile(read.get(), u"b", 5);
    Tree root = SessionTreeRebuild::setSelectedVolumeDirRoot(std::move(read), false);
    EXPECT_EQ(namesOf(NewDirStore::children(root.get())), (Names{u"a", u"b"}));
    EXPECT_EQ(root->childrenDirectArray, nullptr);
    EXPECT_EQ(root->fileSize, 15u);
}

// ---- where the disk is ----

// Two disks of the same size; the session's is "/dev/sdb" when saved.
class DiskCheck : public ::testing::Test {
protected:
    // Makes two disks of 4096 sectors, 2 MiB each, that differ in their first five sectors. Byte i
    // is i + 1 on the first and 2 * i + 2 on the second, so they already part at byte 0 with 1 and
    // 2. The equal size leaves the sectors as the means to tell them apart.
    void SetUp() override
    {
        for (uint8_t seed : {1, 2}) {
            Bytes disk(4096 * 512, 0);
            for (size_t i = 0; i < 5 * 512; ++i)
                disk[i] = uint8_t(i * seed + seed);
            disks.push_back(disk);
        }
    }
    // Puts each named disk on the device and returns the matching drive list. The number beside a
    // path picks the contents, so a test can give either disk any name. The order given is the
    // order of the indexes in the check's result.
    ArrayRef drives(const std::vector<std::pair<std::string, size_t>>& listed)
    {
        ArrayRef out = Array::make();
        for (const auto& [path, which] : listed) {
            device.add(path, disks[which]);
            out->addObject(Dict::make({{"WhetherDiskDict", Value::boolean(true)}, {"Path", path},
                {"Size", Value::unsignedInteger(disks[which].size())}, {"Preferred Block Size", Value::integer(512)}}));
        }
        return out;
    }
    Bytes sectorsOf(size_t which) const { return Bytes(disks[which].begin(), disks[which].begin() + 5 * 512); }

    InMemoryDevice device;
    std::vector<Bytes> disks;
};

TEST_F(DiskCheck, FindsAMovedDiskByItsFirstSectorsAndGivesTheSessionItsPath)
{
    auto volume = partitionVolume("/dev/sdb", 1000, 40);
    File::ScanState state = foundVolumeState();
    state.first5Sectors = sectorsOf(1);
    // Only the partition list is given the session's old path; the found-volume list still says
    // "/dev/sdx". The loop at the end expects the new path in both, so apply must set it whatever
    // stood there before.
    state.partitionListDictArray->objectAtIndex(0).dict()->setObject("/dev/sdb", "Path");
    // The other disk now has the session's old name.
    ArrayRef list = drives({{"/dev/sdb", 0}, {"/dev/sdc", 1}});
    SessionDiskCheck::Result r = SessionDiskCheck::check(*volume, state, list, Array::make());
    EXPECT_FALSE(r.driveNotConnected);
    // Index 1 is "/dev/sdc". A check that trusted the stored name would give 0, the other disk,
    // and recovered files would then be read from the wrong drive.
    EXPECT_EQ(r.foundDriveDictArrayIndex, 1);
    EXPECT_TRUE(r.foundDrivePathIsDifferent);
    ASSERT_TRUE(r.devicePath);
    EXPECT_EQ(*r.devicePath, "/dev/sdc");
    // check reports what it found, and apply carries that over into the volume and the lists. A
    // caller that leaves out apply goes on with the old path.
    SessionDiskCheck::apply(r, *volume, state);
    EXPECT_EQ(volume->path, "/dev/sdc");
    EXPECT_EQ(volume->cPath, "/dev/sdc");
    for (const ArrayRef& l : {state.partitionListDictArray, state.partitionScanListDictArray})
        EXPECT_EQ(l->objectAtIndex(0).dict()->stringForKey("Path"), "/dev/sdc") << "the whole path";
}

TEST_F(DiskCheck, ADiskNotFoundIsNeverReadThroughTheStoredPath)
{
    auto volume = partitionVolume("/dev/sdb", 1000, 40);
    File::ScanState state;
    state.first5Sectors = sectorsOf(1);
    // Another disk at the stored path, and a disk too small to hold the volume.
    device.add("/dev/small", Bytes(disks[1].begin(), disks[1].begin() + 512 * 1000));
    ArrayRef list = drives({{"/dev/sdb", 0}});
    // This disk begins with the very sectors the session stored, so its size alone rules it out:
    // the volume starts at sector 40 and is 1000 long, so it ends at 1040, and the disk has 1000.
    list->addObject(Dict::make({{"Path", "/dev/small"}, {"Size", Value::unsignedInteger(512 * 1000)},
        {"Preferred Block Size", Value::integer(512)}}));
    SessionDiskCheck::Result r = SessionDiskCheck::check(*volume, state, list, Array::make());
    EXPECT_TRUE(r.driveNotConnected);
    EXPECT_FALSE(r.devicePath);
    SessionDiskCheck::apply(r, *volume, state);
    EXPECT_EQ(volume->path, "/dev/sdb") << "kept for the alerts";
    EXPECT_EQ(volume->cPath, "") << "nothing is read";
    // Counted before the attempt, so the check below shows that readSector fails without touching
    // the device, although a readable disk does stand at the volume's old path.
    const int reads = device.reads();
    Bytes buffer(512);
    EXPECT_FALSE(volume->readSector(0, 1, buffer));
    EXPECT_EQ(device.reads(), reads);
}

// Without stored sectors the stored path is used only when the drive list has it.
TEST_F(DiskCheck, WithoutSectorsTheDriveListMustHaveThePath)
{
    // Without stored sectors there is nothing to compare, and the path is all the session has to
    // go by. It has to match an entry of the drive list.
    auto volume = partitionVolume("/dev/sdb", 1000);
    ArrayRef list = drives({{"/dev/sdb", 0}});
    SessionDiskCheck::Result listed = SessionDiskCheck::check(*volume, {}, list, Array::make());
    ASSERT_TRUE(listed.devicePath);
    EXPECT_EQ(*listed.devicePath, "/dev/sdb");
    EXPECT_FALSE(listed.driveNotConnected);
    // A session file may name any path. One that is not in the drive list yields no device path,
    // so it is not taken for the session's disk.
    auto elsewhere = partitionVolume("/etc/shadow", 1000);
    SessionDiskCheck::Result unlisted = SessionDiskCheck::check(*elsewhere, {}, list, Array::make());
    EXPECT_TRUE(unlisted.driveNotConnected);
    EXPECT_FALSE(unlisted.devicePath);
}

// A mounted volume: of two volumes of one name and size, the one on the session's disk.
TEST_F(DiskCheck, AMountedVolumeIsTheOneOnTheSessionsDisk)
{
    // Called to put the two disks on the device; the list it returns is not needed, because the
    // check below is given an empty drive list and has to work from the volumes.
    drives({{"/dev/sdb", 0}, {"/dev/sdc", 1}});
    // The two records agree in name and size and differ in path and parent disk, so the first
    // sectors of the parent are what decides between them.
    auto volumeRecord = [](const std::string& path, const std::string& disk) {
        return Value(Dict::make({{"WhetherVolume", Value::boolean(true)}, {"Path", path}, {"Parent Drive Path", disk},
            {"Volume Name", "Mac"}, {"Size", Value::unsignedInteger(2048 * 512)},
            {"Preferred Block Size", Value::integer(512)}}));
    };
    ArrayRef volumes = Array::make({volumeRecord("/dev/sdb1", "/dev/sdb"), volumeRecord("/dev/sdc1", "/dev/sdc")});
    auto volume = std::make_shared<Volume>();
    volume->initWithDictionary(volumes->objectAtIndex(0).dict());
    File::ScanState state;
    // The volume was set up from the record on "/dev/sdb", but these sectors belong to the disk
    // now at "/dev/sdc". The volume there is expected, with its own path and its parent's both
    // updated.
    state.first5Sectors = sectorsOf(1);
    SessionDiskCheck::Result r = SessionDiskCheck::check(*volume, state, Array::make(), volumes);
    EXPECT_EQ(r.foundVolumeDictArrayIndex, 1);
    EXPECT_TRUE(r.foundDrivePathIsDifferent);
    SessionDiskCheck::apply(r, *volume, state);
    EXPECT_EQ(volume->path, "/dev/sdc1");
    EXPECT_EQ(volume->parentDrivePath, "/dev/sdc");
    // No disk's sectors match: the first of the name and size, as before.
    state.first5Sectors = Bytes(5 * 512, 0xEE);
    EXPECT_EQ(SessionDiskCheck::check(*volume, state, Array::make(), volumes).foundVolumeDictArrayIndex, 0);
    // With another name no record fits, not even by the fallback to name and size. This is
    // reported as a volume not connected, and no device path is given.
    volume->setVolumeName("Other");
    SessionDiskCheck::Result none = SessionDiskCheck::check(*volume, state, Array::make(), volumes);
    EXPECT_TRUE(none.volumeNotConnected);
    EXPECT_FALSE(none.devicePath);
}

} // namespace

// ---- round trips over scanned builder volumes ----

struct ScannedCase {
    // A null result has two meanings: with why set the test is skipped, and with why empty the
    // scan itself failed and so does the test.
    const char* name;
    // Builds a volume, scans it and returns the scanned image; null with why set to skip.
    std::function<std::unique_ptr<ScannedImage>(TempDir&, std::string& why)> scan;
};

// Builds an HFS+ image in memory and scans it. Without deleted files the normal scan is run. With
// them the volume gets a journal holding former catalog leaves, and the deleted-file scan is run.
// Null is returned when a header check of the scan failed.
std::unique_ptr<ScannedImage> scannedHfs(bool deletedFiles)
{
    HfsImageBuilder b;
    if (deletedFiles)
        b.enableJournal();
    auto docs = b.addFolder(HfsImageBuilder::root, "Docs");
    b.addFile(docs, "live.bin", testBytes(9000, 2));
    // 81,910 bytes in five pieces: several extents must survive the session in their order, and
    // the size ends 10 bytes short of a multiple of 4096, so the last extent has to be cut to it.
    b.addFile(HfsImageBuilder::root, "frag.bin", testBytes(20 * 4096 - 10, 9), {.dataFragments = 5});
    b.addFile(HfsImageBuilder::root, "ünïcode name.txt", testBytes(300, 3));
    if (deletedFiles) {
        auto gone = b.addFile(HfsImageBuilder::root, "gone.txt", testBytes(12345, 4), {.deleted = true});
        auto old = b.addFolder(HfsImageBuilder::root, "Old", {.deleted = true});
        b.addFile(old, "a.bin", testBytes(4096, 5), {.deleted = true});
        // Copies of former catalog leaves go into the journal for the deleted file and the deleted
        // folder; a.bin inside the folder is not given one of its own here.
        for (auto id : {gone, old})
            b.addJournalFormerCatalogLeaf(id);
    }
    std::vector<uint8_t> image;
    b.build(image);
    auto scanned = std::make_unique<ScannedImage>(std::move(image), 512);
    if (!(deletedFiles ? scanned->scanDeleted() : scanned->scan()))
        return nullptr;
    return scanned;
}

const ScannedCase kScannedCases[] = {
    {"HfsNormal", [](TempDir&, std::string&) { return scannedHfs(false); }},
    {"HfsDeletedFiles", [](TempDir&, std::string&) { return scannedHfs(true); }},
    {"Fat",
        [](TempDir& dir, std::string& why) -> std::unique_ptr<ScannedImage> {
            // Sets why as it tests it: a text naming what the tool image needs makes the caller
            // skip, and an empty one lets the case go on.
            if (why = FatToolImage::missingTools(); !why.empty())
                return nullptr;
            FatToolImage fat(dir.file("fat.img"), 16, 512, 4, 16 << 20);
            fat.makeFolder("DIR1");
            fat.copyFile("DIR1/KEEP.TXT", testBytes(5000, 1));
            fat.copyFile("GONE.BIN", testBytes(7000, 2));
            fat.copyFile("LIVE.BIN", testBytes(3000, 3));
            // Deleted after all files are in place. A file copied in later could be given the
            // freed clusters, and the deleted file's bytes would be gone.
            fat.deleteFile("GONE.BIN");
            auto scanned = std::make_unique<ScannedImage>(fat.path(), fat.sectorSize(), fat.content());
            if (!scanned->scanFat())
                return nullptr;
            return scanned;
        }},
};

class ScannedRoundTrip : public Registered, public ::testing::WithParamInterface<ScannedCase> {};

// What a scan found comes back whole from its session: every entry in order with its fields,
// and every file gives the same bytes from the disk.
TEST_P(ScannedRoundTrip, GivesTheSameTreeAndTheSameSavedBytes)
{
    // Declared before the scanned image and so destroyed after it: the FAT case reads its image
    // from a file in this directory until the end of the test.
    TempDir dir;
    std::string why;
    std::unique_ptr<ScannedImage> scanned = GetParam().scan(dir, why);
    if (!why.empty())
        GTEST_SKIP() << "needs " << why;
    ASSERT_TRUE(scanned);
    Volume& volume = scanned->volume();
    NewDir* root = volume.dirRoot;
    ASSERT_NE(root, nullptr);
    markAll(root);
    NewDirStore::fillChildrenDirectArrays(root);
    // The volume belongs to the scanned image, while the save wants a shared pointer. The deleter
    // does nothing, so the volume is not freed twice; the scanned image must outlive this pointer.
    auto kept = std::shared_ptr<Volume>(&volume, [](Volume*) {});
    auto saved = save(kept, {}, root);
    ASSERT_TRUE(saved->result.saved) << saved->result.error;
    RecoverySessionReader::Result read = openSession(saved->path);
    ASSERT_TRUE(read.session) << read.error;
    EXPECT_EQ(read.session->volume->path, volume.path);
    EXPECT_EQ(read.session->volume->sizeInSect, volume.sizeInSect);
    Tree rebuilt = SessionTreeRebuild::setSelectedVolumeDirRoot(std::move(read.session->root), true);

    // The rebuild marks folders above deleted files deleted, as a scan does not always.
    SessionTreeRebuild::rearrangeDeletedTree(root, true);
    // Taken after the rearrangement above. Earlier, a folder over a deleted file could still stand
    // as live here but as deleted in the rebuilt tree, and the comparison would fail.
    const std::vector<std::string> before = describe(root, false);
    // Guards against a scan that found nothing: two empty trees would also compare equal.
    ASSERT_GT(before.size(), 3u);
    EXPECT_EQ(describe(rebuilt.get(), false), before);
    // Walks both trees in step with two stacks. The descriptions just compared equal, so the nodes
    // popped together are the same entry, once as scanned and once as read back. Both are read
    // from the same image, which shows that extents and sizes came through.
    std::vector<const NewDir*> was{root}, now{rebuilt.get()};
    while (!was.empty()) {
        const NewDir* a = was.back();
        const NewDir* b = now.back();
        was.pop_back();
        now.pop_back();
        if (a->fileType == kNewDirFile)
            EXPECT_EQ(scanned->bytesOf(b), scanned->bytesOf(a)) << Utf16::toUtf8(NewDirStore::fileNameView(a));
        for (const NewDir* c : NewDirStore::children(a))
            was.push_back(c);
        for (const NewDir* c : NewDirStore::children(b))
            now.push_back(c);
        // Fatal, because the loop tests only the first stack: with fewer nodes on the second,
        // back() would be called on an empty vector.
        ASSERT_EQ(was.size(), now.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Volumes, ScannedRoundTrip, ::testing::ValuesIn(kScannedCases),
    [](const auto& info) { return std::string(info.param.name); });

// Two builder disks attached as loop devices, the session saved, and the disks attached again
// in the other order: the session finds its disk by its first sectors and reads from it.
TEST_F(Registered, FindsItsDiskAttachedAgainInTheOtherOrder)
{
    if (std::string why = LoopDevice::whyUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    TempDir dir;
    std::vector<std::string> images;
    std::vector<Bytes> bytes;
    for (int i = 0; i < 2; ++i) {
        HfsImageBuilder b;
        b.addFile(HfsImageBuilder::root, "disk" + std::to_string(i), testBytes(1000 + 4096 * i, uint8_t(i)));
        bytes.emplace_back();
        b.build(bytes.back());
        images.push_back(dir.file("disk" + std::to_string(i) + ".img"));
        writeBytes(images.back(), bytes.back());
    }
    auto sectorsOf = [&](int i) { return Bytes(bytes[i].begin(), bytes[i].begin() + 5 * 512); };
    // The check can tell the disks apart only if they differ here. The five sectors cover bytes 0
    // to 2559 and so include the HFS+ volume header, which lies at byte 1024.
    ASSERT_NE(sectorsOf(0), sectorsOf(1));
    const uint64_t sectors = bytes[0].size() / 512;

    std::string saved;
    // Declared outside the block below, so the session file remains after both loop devices are
    // gone.
    auto session = std::make_unique<Saved>();
    {
        // The devices live only in this block. Its end releases them, so the two images can be
        // attached again in the other order.
        LoopDevice first(images[0]);
        LoopDevice second(images[1]);
        if (first.device().empty() || second.device().empty())
            GTEST_SKIP() << "losetup failed: " << first.error() << second.error();
        saved = first.device();
        File::ScanState state = foundVolumeState();
        state.first5Sectors = sectorsOf(0);
        state.partitionListDictArray->objectAtIndex(0).dict()->setObject(saved, "Path");
        // The tree from makeRoot() is a temporary that lives until the end of this full statement,
        // so the pointer holds for the whole save and no longer.
        session->result = RecoverySessionWriter::saveScanInfo(session->path,
            partitionVolume(saved, sectors, 0, "Apple_HFS"), state, makeRoot().get(), std::nullopt);
        ASSERT_TRUE(session->result.saved) << session->result.error;
    }
    LoopDevice second(images[1]);
    LoopDevice first(images[0]);
    ASSERT_FALSE(first.device().empty() || second.device().empty()) << first.error() << second.error();
    ArrayRef drives = Array::make();
    // The session's own disk comes second, hence index 1 below. Both entries state the size of the
    // first image, so the size cannot decide and the sectors must.
    for (const LoopDevice* loop : {&second, &first})
        drives->addObject(Dict::make({{"WhetherDiskDict", Value::boolean(true)}, {"Path", loop->device()},
            {"Size", Value::unsignedInteger(bytes[0].size())}, {"Preferred Block Size", Value::integer(512)}}));

    RecoverySessionReader::Result read = openSession(session->path);
    ASSERT_TRUE(read.session) << read.error;
    // References into the session that was read: apply changes it in place, and read has to stay
    // alive until the end of the test.
    Volume& volume = *read.session->volume;
    File::ScanState& state = read.session->state;
    SessionDiskCheck::Result r = SessionDiskCheck::check(volume, state, drives, Array::make());
    EXPECT_FALSE(r.driveNotConnected);
    EXPECT_EQ(r.foundDriveDictArrayIndex, 1);
    // The system picks the loop device names, so the disk may or may not get its old one back. The
    // expectation is worked out from the actual names.
    EXPECT_EQ(r.foundDrivePathIsDifferent, first.device() != saved);
    SessionDiskCheck::apply(r, volume, state);
    EXPECT_EQ(volume.path, first.device());
    EXPECT_EQ(state.partitionListDictArray->objectAtIndex(0).dict()->stringForKey("Path"), first.device());
    Bytes header(512);
    // The volume starts at sector 0, so its sector 2 is bytes 1024 to 1535 of the image. A
    // successful read also shows that apply left the volume with a path it can read through.
    ASSERT_TRUE(volume.readSector(2, 1, header));
    EXPECT_EQ(header, Bytes(bytes[0].begin() + 1024, bytes[0].begin() + 1536)) << "read from its own disk";
}
