#include "FatScanSupport.h"
#include "FatToolImage.h"
#include "FixtureFiles.h"
#include "HfsScanSupport.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

struct VolumeCase {
    int fatBits;
    uint32_t sectorSize;
    uint64_t bytes;
};

std::string caseName(const ::testing::TestParamInfo<VolumeCase>& info)
{
    return "FAT" + std::to_string(info.param.fatBits) + "_" + std::to_string(info.param.sectorSize);
}

// One cluster per sector, so that a few files make a root directory of several clusters.
class FatToolVolume : public ::testing::TestWithParam<VolumeCase> {
protected:
    void SetUp() override
    {
        if (std::string missing = FatToolImage::missingTools(); !missing.empty())
            GTEST_SKIP() << "needs " << missing;
        const VolumeCase& c = GetParam();
        image_.emplace(dir_.file("fat.img"), c.fatBits, c.sectorSize, 1, c.bytes);
    }

    uint32_t clusterBytes() const { return GetParam().sectorSize; }

    TempDir dir_;
    std::optional<FatToolImage> image_;
};

struct Expected {
    std::vector<uint8_t> bytes;
    bool deleted = false;
    bool checkBytes = true;
};

TEST_P(FatToolVolume, RecoversLiveDeletedAndFragmentedEntries)
{
    FatToolImage& image = *image_;
    const uint32_t cluster = clusterBytes();
    std::map<std::string, Expected> files;
    std::set<std::string> folders;

    // More root entries than one cluster holds: on FAT32 the root's next cluster comes after
    // these files' data, so its chain is fragmented.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> rootFiles;
    for (uint32_t i = 0; i < cluster / 32 + 4; ++i) {
        rootFiles.push_back({"R" + std::to_string(i) + ".DAT", testBytes(10 + i, uint8_t(i))});
        files[fatTreePath(rootFiles.back().first)] = {rootFiles.back().second};
    }
    image.copyFiles("", rootFiles);

    image.makeFolder("DIR1");
    image.makeFolder("DIR1/SUB1");
    folders.insert(fatTreePath("DIR1", true));
    folders.insert(fatTreePath("DIR1/SUB1", true));
    files[fatTreePath("DIR1/NOTES.TXT")] = {testBytes(cluster * 5 / 2, 1)};
    files[fatTreePath("DIR1/SUB1/DEEP.BIN")] = {testBytes(cluster + 1, 2)};
    files[fatTreePath("DIR1/SUB1/EMPTY.TXT")] = {{}};
    image.copyFile("DIR1/NOTES.TXT", files[fatTreePath("DIR1/NOTES.TXT")].bytes);
    image.copyFile("DIR1/SUB1/DEEP.BIN", files[fatTreePath("DIR1/SUB1/DEEP.BIN")].bytes);
    image.copyFile("DIR1/SUB1/EMPTY.TXT", {});

    // A, B and C, then B deleted and a bigger D: D fills B's clusters and goes on after C.
    image.makeFolder("FRAG");
    folders.insert(fatTreePath("FRAG", true));
    for (const char* name : {"A.BIN", "B.BIN", "C.BIN"})
        image.copyFile(std::string("FRAG/") + name, testBytes(cluster * (name[0] == 'B' ? 3 : 2), uint8_t(name[0])));
    files[fatTreePath("FRAG/A.BIN")] = {testBytes(cluster * 2, 'A')};
    files[fatTreePath("FRAG/C.BIN")] = {testBytes(cluster * 2, 'C')};
    image.deleteFile("FRAG/B.BIN");
    image.clearNextFreeHint();
    files["FRAG    /        .BIN"] = {testBytes(cluster * 3, 'B'), true, false}; // its clusters are D's now
    files[fatTreePath("D.BIN")] = {testBytes(cluster * 5, 'D')};
    image.copyFile("D.BIN", files[fatTreePath("D.BIN")].bytes);

    // A long name leaves its short name; the long-name entries make no node.
    files["LONGNA~1.TXT"] = {testBytes(300, 7)};
    image.copyFile("Long name.txt", files["LONGNA~1.TXT"].bytes);

    // A deleted file and a deleted folder, their clusters not reused.
    image.copyFile("GONE.TXT", testBytes(cluster * 3 / 2, 8));
    image.makeFolder("OLD");
    image.copyFile("OLD/KEPT.TXT", testBytes(700, 9));
    image.deleteFile("GONE.TXT");
    image.deleteTree("OLD");
    files[" ONE    .TXT"] = {testBytes(cluster * 3 / 2, 8), true};
    folders.insert(" LD     ");
    files[" LD     / EPT    .TXT"] = {testBytes(700, 9), true};

    ScannedImage scanned(image.path(), image.sectorSize(), image.content());
    ASSERT_TRUE(scanned.scanFat());
    const ScannedTree tree = scanned.tree();

    std::set<std::string> expectedPaths(folders);
    for (const auto& [path, e] : files)
        expectedPaths.insert(path);
    std::set<std::string> paths;
    for (const auto& [path, e] : tree)
        paths.insert(path);
    EXPECT_EQ(paths, expectedPaths);

    for (const auto& [path, e] : files) {
        SCOPED_TRACE(path);
        const NewDir* node = scanned.find(path);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->fileType, kNewDirFile);
        EXPECT_EQ(node->isFATEntry, 1);
        EXPECT_EQ(node->fileSize, e.bytes.size());
        EXPECT_EQ(node->deleted, e.deleted ? 1 : 0);
        EXPECT_EQ(node->sectorsPerBlock, 1u);
        if (e.checkBytes) {
            EXPECT_EQ(scanned.bytesOf(node), e.bytes);
        }
    }
    for (const std::string& path : folders)
        EXPECT_EQ(scanned.find(path)->fileType, kNewDirFolder) << path;
    EXPECT_EQ(scanned.find(" LD     ")->deleted, 1);

    // D's clusters: B's three, then two after C, one extent a cluster.
    const ScannedEntry& d = tree.at(fatTreePath("D.BIN"));
    ASSERT_EQ(d.extents.size(), 5u);
    EXPECT_EQ(d.extents[1].startBlock, d.extents[0].startBlock + 1);
    EXPECT_GT(d.extents[3].startBlock, d.extents[2].startBlock + 1);

    const Volume& v = scanned.volume();
    EXPECT_EQ(v.fileCount, files.size());
    EXPECT_EQ(v.folderCount, folders.size());
    EXPECT_EQ(v.entryCount, files.size() + folders.size());
    const FatGeometry& g = *v.fatGeometry;
    EXPECT_EQ(v.blocksStartsAtSector, g.dataStart);
    EXPECT_EQ(v.u32RootDirectoryStart, g.rootDirectoryStart);

    if (GetParam().fatBits == 32) {
        std::optional<std::vector<uint32_t>> root = scanned.volume().storeClusterDetailsOfFolder(g.rootCluster);
        ASSERT_TRUE(root && root->size() >= 2);
        EXPECT_GT(root->front(), g.rootCluster + 1) << "the root's second cluster follows the first files' data";
        EXPECT_GE(root->back(), 0x0FFFFFF9u);
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, FatToolVolume,
    ::testing::Values(VolumeCase{12, 512, 1 << 20}, VolumeCase{12, 4096, 4 << 20}, VolumeCase{16, 512, 4 << 20},
        VolumeCase{16, 4096, 20 << 20}, VolumeCase{32, 512, 36 << 20}, VolumeCase{32, 4096, 280 << 20}),
    caseName);

} // namespace

namespace {

// Every file and folder that index.html of the shared fixture lists, with its size and MD5.
// The fragmented files were deleted, so their FAT chains are gone: read as following their
// first cluster contiguously they give the MD5s the page lists for a tool that does so.
TEST(FatUndeleteFixture, RecoversWhatItsIndexLists)
{
    VYN_NEEDS_SHARED_FIXTURES();
    TempDir dir;
    const std::filesystem::path image
        = FixtureFiles::unzip("fat-undelete.zip", "6-undel-fat/6-fat-undel.dd", dir.path());
    ASSERT_FALSE(image.empty()) << "fat-undelete.zip did not unpack (Debian package unzip)";
    ScannedImage scanned(image.string(), 512, "FAT16");
    ASSERT_TRUE(scanned.scanFat());

    struct Listed {
        const char* path;
        uint64_t size;
        const char* md5;
        bool deleted;
    };
    const Listed files[] = {
        {" ING    .DAT", 780, "59b20779f69ff9f0ac5fcd2c38835a79", true},
        {" ULT1   .DAT", 3801, "ffd27bd782bdce67750b6b9ee069d2ef", true},
        {" RAG1   .DAT", 1584, "c4f3b9a0f17d464f4fc61b94ecf6cc21", true},
        {" RAG2   .DAT", 3873, "965370acfa85aa7e26ab04bbd45cdcae", true},
        // Entries inside the deleted folder keep their names.
        {" IR1    /MULT2   .DAT", 1715, "59cf0e9cd107bc1e75afb7374f6e05bb", false},
        {" IR1    /DIR2    /FRAG3   .DAT", 2027, "a7a14ac62f79fdea4056ed5e8bcf97ef", false},
    };
    for (const Listed& f : files) {
        SCOPED_TRACE(f.path);
        const NewDir* node = scanned.find(f.path);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->fileSize, f.size);
        EXPECT_EQ(node->deleted, f.deleted ? 1 : 0);
        EXPECT_EQ(md5Of(scanned.bytesOf(node)), f.md5);
    }
    const NewDir* dir1 = scanned.find(" IR1    ");
    ASSERT_TRUE(dir1);
    EXPECT_EQ(dir1->fileType, kNewDirFolder);
    EXPECT_EQ(dir1->deleted, 1);
    ASSERT_TRUE(scanned.find(" IR1    /DIR2    "));
    // The volume label and the hidden system folder make no node.
    EXPECT_EQ(scanned.tree().size(), 8u);
}

} // namespace
