// The snapshot data file: what is written reads back, damaged files are refused without
// harm, the records appended by the search hang where they belong, and a search stopped
// mid-way and resumed from the pair finds what an uninterrupted one finds, none twice.

#include "ArchivableClasses.h"
#include "BTreeTableClassUInt32.h"
#include "CarvingRawSearch.h"
#include "CarvingRig.h"
#include "FoldersAbove.h"
#include "HfsScanSupport.h"
#include "NewDirStore.h"
#include "SnapshotPair.h"
#include "SessionTreeRebuild.h"
#include "SnapshotData.h"
#include "SnapshotPairWriter.h"
#include "SnapshotPlace.h"
#include "SnapshotReader.h"
#include "StillImageFiles.h"
#include "TempDir.h"
#include "TreeRecordWriter.h"
#include "TrustedFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, so it is flushed and closed when the statement ends, and the next
// line can read the file back.
void put(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
        std::streamsize(bytes.size()));
}

// Registers the archivable classes first, because the volume in the data file is a keyed archive
// that has to be decoded into them.
SnapshotReader::Result readFile(const std::string& path)
{
    ArchivableClasses::registerAll();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    SnapshotReader::Result r = SnapshotReader::read(fd);
    ::close(fd);
    return r;
}

ArrayRef stillImages()
{
    return selected({photoType("jpg"), photoType("png"), photoType("gif"), photoType("bmp")});
}

// A snapshot folder, and the pair the controller writes there at a search's start.
struct Pair {
    // The paths below are built from root in the order of declaration, so root has to stay the
    // first member.
    TempDir root;
    fs::path folder = root.path() / "bin";
    std::string data = (folder / SnapshotPlace::dataFileName).string();
    std::string info = (folder / SnapshotPlace::infoFileName).string();
    Pair()
    {
        fs::create_directories(folder);
        // Both modes are set explicitly, so the umask of the test run does not decide them;
        // neither folder is writable by the group or others.
        fs::permissions(root.path(), fs::perms(0755));
        fs::permissions(folder, fs::perms(0755));
    }
    // Writes the data file and the info file anew. Here first is the position to start from, and
    // resumed tells a continued search from a new one. Only whether the pair was written is passed
    // on.
    bool write(const std::shared_ptr<Volume>& volume, const SnapshotData::ScanState& state, uint64_t first,
        bool resumed) const
    {
        // Trusts the folders above only from the temporary root on, for the user running the
        // tests.
        TrustedFolder trusted(folder.string(), geteuid(), trustingFoldersAbove(root.path(), geteuid()));
        return SnapshotPairWriter::write(
            trusted, [&](int fd) { return SnapshotData::writeDataFile(fd, volume, state); }, first, resumed)
            .written;
    }
};

SnapshotData::ScanState photoState()
{
    SnapshotData::ScanState state;
    state.mainScanStatus = "Searching for photos on Disk";
    state.scanMode = 2;
    state.rawSearchMode = 1;
    return state;
}

// Files found, by folder and first sector, with their sizes.
std::map<std::string, uint64_t> foundFiles(const NewDir* root)
{
    // A file in "JPG Files" starting at sector 100 gets the key "JPG Files@100". The file name is
    // left out, so two searches can be compared even if they number their files differently. Two
    // entries with the same folder and first sector fall into one key.
    std::map<std::string, uint64_t> out;
    for (const auto& [path, entry] : scannedTree(root))
        if (!entry.folder && !entry.extents.empty())
            out[path.substr(0, path.find('/')) + "@" + std::to_string(entry.extents.front().startBlock)] = entry.size;
    return out;
}

// Counts each entry that is not a folder, also those foundFiles would merge into one key or leave
// out for having no extents. A difference between the two counts therefore points to a duplicate.
size_t fileEntries(const NewDir* root)
{
    size_t n = 0;
    for (const auto& [path, entry] : scannedTree(root))
        n += entry.folder ? 0 : 1;
    return n;
}

// Sets both directions of the link, the parent pointer in the child and the child in the parent's
// list. The caller gets a pointer to use, not to delete.
NewDir* folderIn(NewDir* parent, const char* name)
{
    auto* f = new NewDir{};
    NewDirStore::setFileName(std::string_view(name), f);
    NewDirStore::setPathName(std::string_view("1"), f);
    f->fileType = kNewDirFolder;
    f->pndirPointer = parent;
    NewDirStore::addChild(f, parent);
    return f;
}

NewDir* fileIn(NewDir* parent, const char* name, uint64_t sector, uint64_t size)
{
    auto* f = new NewDir{};
    NewDirStore::setFileName(std::string_view(name), f);
    f->fileType = kNewDirFile;
    f->fileSize = size;
    // Rounds the size up to whole sectors of 512 bytes: 700 bytes give (700 + 511) / 512 = 2
    // sectors, and 2000 bytes give 4.
    NewDirStore::addDataExtStartBlock(sector, uint32_t((size + 511) / 512), f);
    f->pndirPointer = parent;
    NewDirStore::addChild(f, parent);
    return f;
}

} // namespace

TEST(SnapshotFile, WhatIsWrittenReadsBack)
{
    CarvingRig rig(std::vector<uint8_t>(512 * 64));
    // The rig owns the Volume, so this pointer has an empty deleter; an ordinary one would delete
    // the Volume a second time.
    auto volume = std::shared_ptr<Volume>(&rig.volume(), [](Volume*) {});
    volume->sigArray = stillImages();
    volume->btreeFirstFileBlock = std::make_shared<BTreeTableClassUInt32>();
    // The keys go in unsorted, and after the reading each one is looked up by itself, so the
    // rebuilt tree must be searchable and not just have the right count.
    for (uint64_t key : {900u, 5u, 17u, 3u, 40u, 41u, 42u, 7u})
        volume->btreeFirstFileBlock->insert(ItemTypeUInt32(key));
    // 1 << 40 does not fit in 32 bits, so a narrowed number would not compare equal below.
    volume->mp3DoneArray->addObject(Value::unsignedInteger(1ull << 40));
    NewDir* jpg = folderIn(volume->dirRoot, "JPG Files");
    fileIn(jpg, "file1.jpg", 3, 700);
    fileIn(jpg, "file2.jpg", 9, 2000);
    fileIn(folderIn(volume->dirRoot, "PNG Files"), "file1.png", 20, 300);

    SnapshotData::ScanState state;
    state.mainScanStatus = "Searching \"Disk\"";
    // A negative mode shows that the sign survives the four-byte field.
    state.treeScanMode = -1;
    state.scanMode = 4;
    state.rawSearchMode = 5;
    state.isPTListOrPTScanListChosen = 1;
    state.partitionListDictArray = Array::make();
    state.partitionListDictArray->addObject(Dict::make({{"Content", "Apple_HFS"}}));
    // Left empty on purpose: an empty list must read back as a list, which the check for both
    // pointers below makes sure of.
    state.partitionScanListDictArray = Array::make();

    Pair pair;
    ASSERT_TRUE(pair.write(volume, state, 0, false));
    SnapshotReader::Result read = readFile(pair.data);
    ASSERT_TRUE(read.snapshot) << read.error;
    const SnapshotReader::Snapshot& s = *read.snapshot;
    EXPECT_EQ(s.volume->path, volume->path);
    EXPECT_EQ(s.state.mainScanStatus, state.mainScanStatus);
    EXPECT_EQ(s.state.treeScanMode, -1);
    EXPECT_EQ(s.state.scanMode, 4);
    EXPECT_EQ(s.state.rawSearchMode, 5);
    EXPECT_EQ(s.state.isPTListOrPTScanListChosen, 1);
    ASSERT_TRUE(s.state.partitionListDictArray && s.state.partitionScanListDictArray);
    EXPECT_EQ(s.state.partitionListDictArray->count(), 1u);
    // The types come back as a list of extensions, in the order they were selected.
    EXPECT_EQ(s.sigExtensions, (std::vector<std::string>{"jpg", "png", "gif", "bmp"}));
    ASSERT_TRUE(s.volume->btreeFirstFileBlock);
    EXPECT_EQ(s.volume->btreeFirstFileBlock->numItems(), 8u);
    for (uint64_t key : {900u, 5u, 17u, 3u, 40u, 41u, 42u, 7u})
        EXPECT_NE(s.volume->btreeFirstFileBlock->retrieveKeyField(key), nullptr) << key;
    ASSERT_EQ(s.volume->mp3DoneArray->count(), 1u);
    EXPECT_EQ(s.volume->mp3DoneArray->objectAtIndex(0).number().uint64Value(), 1ull << 40);
    // An array nothing was put into reads back empty, not null.
    EXPECT_EQ(s.volume->mpgDoneArray->count(), 0u);
    // Compares the whole tree, so a changed name, size or extent of any entry fails here.
    EXPECT_EQ(scannedTree(s.root.get()), scannedTree(volume->dirRoot));
}

TEST(SnapshotFile, DamagedFilesAreRefusedWhereverTheyAreCut)
{
    CarvingRig rig(std::vector<uint8_t>(512 * 64));
    auto volume = std::shared_ptr<Volume>(&rig.volume(), [](Volume*) {});
    Pair pair;
    ASSERT_TRUE(pair.write(volume, photoState(), 0, false));
    const std::vector<uint8_t> good = contents(pair.data);
    // The undamaged file must read first; otherwise the refusals below would prove nothing.
    ASSERT_TRUE(readFile(pair.data).snapshot) << readFile(pair.data).error;
    // The file begins with a big-endian length of four bytes, followed by that many bytes of
    // archive. The bytes 00 00 01 2C would mean 300, and with the length field itself the status
    // text would start at 304.
    const size_t volumeLength = (size_t(good[0]) << 24 | size_t(good[1]) << 16 | size_t(good[2]) << 8 | good[3]) + 4;
    // The status text is framed the same way, directly after the volume, so its length is read at
    // volumeLength.
    const size_t statusLength =
        (size_t(good[volumeLength]) << 24 | size_t(good[volumeLength + 1]) << 16 | size_t(good[volumeLength + 2]) << 8 |
            good[volumeLength + 3]) + 4;
    const size_t modes = volumeLength + statusLength;
    // Skips the 16 bytes of modes to reach the type count. This holds because the volume has no
    // sigArray set in this test.
    const size_t types = modes + 16; // no type marked: the key count follows the type count

    struct Row {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Overwrites four bytes in the file's own order, highest first, without changing the file's
    // length.
    auto setBE32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    };
    // The rows go through the file from front to back: the volume frame, the status frame, the
    // modes, the two counts and the tail. Some cut the file short, while others keep the bytes but
    // make a length, a count or the contents wrong.
    const Row rows[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"inside the volume", [&](auto& b) { b.resize(volumeLength / 2); }},
        {"a volume length past the end", [&](auto& b) { setBE32(b, 0, 0xFFFFFFF0); }},
        {"the volume's archive garbled", [&](auto& b) { std::fill(b.begin() + 4, b.begin() + 40, 0x41); }},
        {"the status no text", [&](auto& b) {
             // Puts a second copy of the volume's frame in place of the status frame. Its length
             // is right, so only the contents can give it away: an archive where text is expected.
             // The copy is taken first because a vector must not insert a range of itself.
             std::vector<uint8_t> volumeFrame(b.begin(), b.begin() + long(volumeLength));
             b.erase(b.begin() + long(volumeLength), b.begin() + long(modes));
             b.insert(b.begin() + long(volumeLength), volumeFrame.begin(), volumeFrame.end());
         }},
        {"inside the modes", [&](auto& b) { b.resize(modes + 6); }},
        {"a type count past the end", [&](auto& b) { setBE32(b, types, 0x7FFFFFFF); }},
        {"a key count past the end", [&](auto& b) { b.resize(types + 4); b.insert(b.end(), 8, 0xFF); }},
        {"before the root record", [&](auto& b) { b.resize(good.size() - 120); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row damages a fresh copy, so no damage carries over into the next.
        std::vector<uint8_t> bad = good;
        row.damage(bad);
        put(pair.data, bad);
        SnapshotReader::Result r = readFile(pair.data);
        // A refusal means no snapshot at all, not a partial one, together with a message that says
        // why.
        EXPECT_FALSE(r.snapshot);
        EXPECT_FALSE(r.error.empty());
    }
}

TEST(SnapshotFile, AppendedRecordsHangUnderTheirFoldersAndACutRecordEndsTheReading)
{
    CarvingRig rig(std::vector<uint8_t>(512 * 64));
    auto volume = std::shared_ptr<Volume>(&rig.volume(), [](Volume*) {});
    volume->sigArray = stillImages();
    Pair pair;
    ASSERT_TRUE(pair.write(volume, photoState(), 0, false));

    // As the search appends: a type folder before its first file, files, then a record
    // naming a folder that was never written, and one the crash cut short.
    const uint32_t files = volume->fileCount, entries = volume->entryCount;
    NewDir* jpg = folderIn(volume->dirRoot, "JPG Files");
    {
        // The block ends the life of this writer before the file is read back and extended by
        // hand.
        SnapshotPair append(pair.data, pair.info);
        append.append(*volume, jpg);
        append.append(*volume, fileIn(jpg, "file1.jpg", 10, 1000));
        append.append(*volume, fileIn(jpg, "file2.jpg", 20, 3000));
        // This folder is never appended, so the record of its file names a parent the reader
        // cannot find. It is owned here because it does not hang in the volume's tree.
        NewDirStore::OwnedTree stray(new NewDir{});
        stray->fileType = kNewDirFolder;
        append.append(*volume, fileIn(stray.get(), "file3.jpg", 30, 500));
    }
    std::vector<uint8_t> bytes = contents(pair.data);
    // Takes a valid record, that of the first file, and appends it without its last three bytes,
    // as a write broken off part way would leave it.
    std::vector<uint8_t> cut = TreeRecordWriter::recordOf(jpg->childrenList->dir);
    bytes.insert(bytes.end(), cut.begin(), cut.end() - 3);
    put(pair.data, bytes);
    SnapshotReader::Result read = readFile(pair.data);
    ASSERT_TRUE(read.snapshot) << read.error;
    // Only the record with the unknown folder counts as dropped. The cut one ends the reading
    // without being counted and without making the file unreadable.
    EXPECT_EQ(read.snapshot->dropped, 1u);
    EXPECT_EQ(read.snapshot->volume->fileCount, files + 2) << "the dropped record is not counted";
    EXPECT_EQ(read.snapshot->volume->folderCount, 1u);
    EXPECT_EQ(read.snapshot->volume->entryCount, entries + 3);
    // 1000 + 3000 bytes; the 500 of the dropped file must not be in the sum.
    EXPECT_EQ(read.snapshot->volume->dataSize, 4000u);
    NewDirStore::OwnedTree root = SessionTreeRebuild::setSelectedVolumeDirRoot(std::move(read.snapshot->root), false);
    ScannedTree tree = scannedTree(root.get());
    // One folder and its two files. Neither the dropped file nor a second copy of the first one
    // may appear.
    ASSERT_EQ(tree.size(), 3u);
    EXPECT_TRUE(tree["JPG Files"].folder);
    EXPECT_EQ(root->fileSize, 4000u) << "the rebuilt totals hold the appended files";
}

// A disk of planted still images and what an uninterrupted search finds on it; the tests stop
// or kill a search part way and resume it from the pair it left: every file the resumed
// search holds is one the uninterrupted search finds, with the same size, none twice; every
// file outside the units the clamp passes over after the recorded position is found.
class ResumedSearch : public ::testing::Test {
protected:
    static constexpr uint64_t kSectors = 100000;
    // The first sectors of the planted files, in ascending order and spread over the disk, so that
    // a stop part way leaves some on either side.
    static constexpr uint64_t kAt[] = {100, 15000, 21000, 30000, 41000, 50000, 59000, 62000, 70000, 85000, 99000};

    void SetUp() override
    {
        disk.resize(kSectors * 512);
        // The fixed seed gives the same disk in each run. The filling bytes lie between 1 and 31,
        // so none can be the first byte of a JPEG, PNG, GIF or BMP header, and only the planted
        // files can match.
        uint32_t seed = 7;
        for (auto& b : disk) {
            seed = seed * 1103515245u + 12345u;
            b = uint8_t(1 + (seed >> 16) % 31);
        }
        // JPEGs at even indexes and PNGs at odd ones. The size asked for grows with the index, so
        // a file taken for another of its kind shows in the size comparison.
        for (size_t i = 0; i < std::size(kAt); ++i) {
            std::vector<uint8_t> f =
                i % 2 ? StillImageFiles::png(6000 + 100 * i) : StillImageFiles::jpeg(9000 + 100 * i);
            std::copy(f.begin(), f.end(), disk.begin() + long(kAt[i] * 512));
        }
        CarvingRig rig(disk);
        rig.volume().sigArray = stillImages();
        // The reference search uses the rig's own files, not the pair, so nothing of it is left
        // for the resumed search to read.
        CarvingRawSearch({rig.dataFile(), rig.positionFile()}).signatureSearchDiskPhotoMethodStartAt(rig.volume(), 0);
        whole = foundFiles(rig.volume().dirRoot);
        // The reference must hold exactly the planted files, or the later comparisons would rest
        // on a wrong list.
        ASSERT_EQ(whole.size(), std::size(kAt));
    }

    // The search over the rig's Volume as the program starts it: the pair first.
    void search(CarvingRig& rig)
    {
        auto volume = std::shared_ptr<Volume>(&rig.volume(), [](Volume*) {});
        volume->sigArray = stillImages();
        // The pair has to exist before the search starts, because the search appends its records
        // to the one file and its position to the other.
        ASSERT_TRUE(pair.write(volume, photoState(), 0, false));
        CarvingRawSearch({pair.data, pair.info}).signatureSearchDiskPhotoMethodStartAt(*volume, 0);
    }

    void resumeAndCompare()
    {
        CarvingRig rig(disk); // the device and its listing for the resumed Volume
        SnapshotReader::Result read = readFile(pair.data);
        ASSERT_TRUE(read.snapshot) << read.error;
        // Read before the new pair is written further down, which replaces the info file.
        const uint64_t position = SnapshotReader::positionOf(contents(pair.info));
        std::shared_ptr<Volume> resumed = read.snapshot->volume;
        resumed->autoCrashRecovery = true;
        resumed->resetSigArraysAndBtreesAndOthers();
        // Set after the reset, so the search has these types whatever the reset did to the array.
        resumed->sigArray = stillImages();
        NewDirStore::OwnedTree root =
            SessionTreeRebuild::setSelectedVolumeDirRoot(std::move(read.snapshot->root), false);
        resumed->setDirRoot(root.get());
        // Counted before the search adds to the same tree, so the growth can be checked
        // afterwards.
        const size_t beforeResume = fileEntries(root.get());
        EXPECT_GE(beforeResume, 2u) << "what was found before the stop is in the pair";
        EXPECT_GT(position, 0u) << "the loop recorded where it was";
        // The resumed search writes a new pair first, from the restored tree.
        ASSERT_TRUE(pair.write(resumed, photoState(), position, true));
        CarvingRawSearch({pair.data, pair.info}).signatureSearchDiskPhotoMethodStartAt(*resumed, position);
        // The tree belongs to root, which is destroyed before the volume, as locals go in reverse
        // order. Without this the volume would be left pointing at a freed tree.
        resumed->setDirRoot(nullptr);

        std::map<std::string, uint64_t> found = foundFiles(root.get());
        EXPECT_GT(found.size(), beforeResume) << "the resumed search found more";
        // The map merges entries with the same folder and first sector, so a file found both
        // before and after the stop makes the tree's count larger than the map's.
        EXPECT_EQ(fileEntries(root.get()), found.size()) << "no file twice";
        // The end of the stretch in which a loss is accepted. With a position of 16384 it is
        // 36394: the files at 21000 and 30000 may be missing, but those at 15000 and 41000 must be
        // there.
        const uint64_t passedOver = position + 20000 + 10;
        // In this direction no allowance is made: whatever the resumed search holds must be in the
        // reference with the same size.
        for (const auto& [key, size] : found) {
            ASSERT_TRUE(whole.count(key)) << key << " is found only by the resumed search";
            EXPECT_EQ(size, whole[key]) << key;
        }
        for (const auto& [key, size] : whole) {
            // Takes the first sector back out of the key: "PNG Files@15000" gives 15000.
            const uint64_t sector = std::stoull(key.substr(key.find('@') + 1));
            if (sector < position || sector >= passedOver)
                EXPECT_TRUE(found.count(key)) << key << " lost by the resume";
        }
    }

    std::vector<uint8_t> disk;
    std::map<std::string, uint64_t> whole;
    // Outlives the stopped search, and its two files are what the resumed search gets from it.
    Pair pair;
};

// Stopped as a crash would stop it: nothing post-processed, the pair as the loop left it.
TEST_F(ResumedSearch, AfterAStopPartWay)
{
    {
        // The block destroys this rig and its Volume before the resuming, so nothing in memory can
        // help the second search.
        CarvingRig rig(disk);
        // On the read-ahead thread, which keeps at most two chunks of 8 MiB ahead of the loop:
        // the first read after the loop recorded a position stops it well before the end.
        rig.device().setAfterRead([&](int) {
            // The pair is written with position 0, so a larger number can only come from the loop
            // itself.
            if (SnapshotReader::positionOf(contents(pair.info)) > 0)
                rig.volume().stopTreeThread = true;
        });
        search(rig);
        // If all the files had been found already, the stop came too late and the resuming would
        // have nothing left to show.
        ASSERT_LT(fileEntries(rig.volume().dirRoot), std::size(kAt)) << "stopped part way";
    }
    resumeAndCompare();
}

// The search in a child process, killed with SIGKILL once it has recorded a position.
TEST_F(ResumedSearch, AfterTheSearchWasKilled)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a fork of this threaded program is left to the other build";
#else
    // The child gets its own copy of the memory, disk included, but the pair's folder is the same
    // on the file system, so the parent can watch the info file there.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CarvingRig rig(disk);
        // The kill leaves no destructor to remove the rig's own folder, which this search
        // does not use.
        fs::remove_all(fs::path(rig.dataFile()).parent_path());
        // If the search does come to its end, the child leaves through _exit, which runs no
        // destructors. A normal return would let the child's copy of pair remove the folder the
        // parent still needs.
        search(rig);
        ::_exit(0);
    }
    // A limit for a child that hangs. The steady clock is not moved by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    int status = 0;
    bool ended = false;
    // Ends in one of three ways: a position was recorded, the child ended by itself, or the time
    // ran out. After a timeout the child is killed too, and resumeAndCompare then reports the
    // missing position.
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(pair.info) && SnapshotReader::positionOf(contents(pair.info)) > 0)
            break;
        // With WNOHANG the call returns 0 while the child runs and the child's id once it has
        // ended. That call also collects the child, so it must not be waited for again.
        ended = ::waitpid(child, &status, WNOHANG) == child;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Only a child not yet collected is killed. Waiting for it afterwards makes sure that it is
    // gone and writes nothing more before the pair is read.
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_FALSE(ended) << "the search ended before it could be killed";
    // Confirms that the signal ended the child and not an exit in the moment before the kill.
    ASSERT_TRUE(WIFSIGNALED(status));
    resumeAndCompare();
#endif
}
