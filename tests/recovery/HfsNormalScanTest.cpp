/*
 * Scans HFS+ volumes and compares the resulting tree, file bytes and counters with what was put on
 * them. Two tests read real images; the others build a volume, keep its layout as the expected
 * answer and pass the bytes to a ScannedImage. The tests with damaged trees build twice with one
 * builder: the first build shows which nodes to damage, the second carries the damage. Where
 * records are lost, files outside the damaged leaf must still turn up in place or under Lost
 * Files, with a named exception in some cases.
 */
#include "FixtureFiles.h"
#include "HfsImageBuilder.h"
#include "HfsScanSupport.h"
#include "NewDirStore.h"
#include "TempDir.h"
#include "Utf16.h"

#include "BigEndianBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

using Id = HfsImageBuilder::EntryId;

std::vector<uint8_t> bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Files a test put on a builder volume, by path, with their data.
using Contents = std::map<std::string, std::vector<uint8_t>>;

// Three folders deep, an empty file, files over several blocks, one in many fragments.
Contents populate(HfsImageBuilder& b, uint32_t fragments = 1, size_t extra = 20)
{
    // The keys are full paths from the volume root, the form in which expectContents looks the
    // files up.
    Contents c;
    // For a path without a slash, rfind gives npos and npos + 1 wraps to 0, so the whole path
    // becomes the name. The builder gets the data before the move empties it.
    auto file = [&](Id parent, const std::string& path, std::vector<uint8_t> data, HfsFileOptions o = {}) {
        b.addFile(parent, path.substr(path.rfind('/') + 1), data, o);
        c[path] = std::move(data);
    };
    Id docs = b.addFolder(HfsImageBuilder::root, "Docs");
    Id deep = b.addFolder(docs, "Tief \u00fcber");
    Id deeper = b.addFolder(deep, "\u65e5\u672c");
    file(HfsImageBuilder::root, "hello.txt", bytes("hi\n"));
    file(HfsImageBuilder::root, "empty", {});
    file(docs, "Docs/big.bin", testBytes(70000, 3));
    // The size is one block more than fragments, so each fragment gets one block: 19 gives 77924
    // bytes in 20 blocks and 20 extents, twelve more than a catalog record holds.
    file(docs, "Docs/frag.bin", testBytes(fragments * 4096 + 100, 9), {.dataFragments = fragments + 1});
    file(deep, "Docs/Tief \u00fcber/r.dat", testBytes(100, 5), {.resource = testBytes(3000, 8)});
    // Sizes run from 1 byte to 5701 for the default 20 files, so some take one block and some two.
    for (size_t i = 0; i < extra; ++i)
        file(deeper, "Docs/Tief \u00fcber/\u65e5\u672c/n" + std::to_string(i), testBytes(i * 300 + 1, uint8_t(i)));
    return c;
}

// Checks only the files listed in contents; an extra file in the image goes unnoticed here and has
// to be caught by a comparison of trees.
void expectContents(const ScannedImage& image, const Contents& contents)
{
    for (const auto& [path, data] : contents) {
        const NewDir* file = image.find(path);
        ASSERT_NE(file, nullptr) << path;
        EXPECT_EQ(image.bytesOf(file), data) << path;
    }
}

// Counts the nodes themselves rather than their paths, so two nodes with the same path count as
// two.
size_t nodesBelow(const NewDir* folder)
{
    size_t n = 0;
    for (NewDir* child : NewDirStore::children(folder))
        n += 1 + (child->fileType == kNewDirFolder ? nodesBelow(child) : 0);
    return n;
}

// Fills layout and wraps the image without scanning it, so the caller can still look at the layout
// or prepare the volume first.
std::unique_ptr<ScannedImage> scanned(const HfsImageBuilder& b, HfsImageLayout& layout, uint32_t sectorSize = 512)
{
    std::vector<uint8_t> image;
    layout = b.build(image);
    return std::make_unique<ScannedImage>(std::move(image), sectorSize);
}

// ---- real volumes ----

TEST(HfsNormalScanRealImages, SmallVolumeGivesItsFilesAndTheirBytes)
{
    VYN_NEEDS_SHARED_FIXTURES();
    TempDir dir;
    auto path = FixtureFiles::gunzip("hfsplus-small.img.gz", dir.path());
    ASSERT_FALSE(path.empty());
    ScannedImage image(FixtureFiles::readAll(path), 512);
    ASSERT_TRUE(image.scan());
    EXPECT_EQ(image.volume().orphEntriesTotal, 0u);
    image.postProcess();

    // The expected pattern wraps at 256: it starts 11, 48, 85, and byte 7 is 270 - 256 = 14.
    std::vector<uint8_t> big(262144);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(11 + 37 * i);
    // A symbolic link keeps its target path as file data, so link.txt is expected as a file of 13
    // bytes.
    const Contents files = {{"hello.txt", bytes("hello hfsplus\n")},
        {"fox.txt", bytes("The quick brown fox jumps over the lazy dog.\n")}, {"empty.txt", {}}, {"big.bin", big},
        {"link.txt", bytes("/subdir/a.txt")}, {"subdir/a.txt", bytes("inside subdir\n")},
        {"subdir/nested/deep.txt", bytes("nested file content here\n")}};
    // The two private folders are empty (one hidden too): the post-processing removes them.
    ScannedTree want;
    // Only sizes are known for these files, which is why the extents of the scanned entries are
    // cleared before the comparison.
    for (const auto& [p, data] : files)
        want[p] = {.size = data.size()};
    want["subdir"] = {.folder = true};
    want["subdir/nested"] = {.folder = true};
    ScannedTree got = image.tree();
    for (auto& [p, e] : got)
        e.extents.clear();
    EXPECT_EQ(got, want);
    expectContents(image, files);
    // With the extents left out of the tree comparison, this start block still checks a position
    // on the volume.
    EXPECT_EQ(image.find("big.bin")->dataExtList->startBlock, 278u);
}

// The allocated regular files of a DFXML listing: path, size and byte runs in blocks.
struct ListedFile {
    uint64_t size;
    std::vector<HfsExtent> runs;
};

std::map<std::string, ListedFile> listedFiles(const std::string& xml, uint32_t blockSize)
{
    std::map<std::string, ListedFile> out;
    // The lazy [\s\S]*? crosses line breaks, which a dot would not, and stops at the first closing
    // tag, so each match holds one object.
    std::regex object("<fileobject>([\\s\\S]*?)</fileobject>");
    std::regex run("<byte_run file_offset='\\d+' fs_offset='(\\d+)' img_offset='\\d+' len='(\\d+)'/>");
    // Gives the text of the first such tag, or an empty string when there is none.
    auto field = [](const std::string& text, const std::string& name) {
        std::smatch m;
        return std::regex_search(text, m, std::regex("<" + name + ">([^<]*)</" + name + ">")) ? m[1].str() : "";
    };
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), object); it != std::sregex_iterator(); ++it) {
        // The run iterator below keeps pointing into this string, so it must be a named copy that
        // outlives the loop over the runs.
        std::string o = (*it)[1].str();
        // Catalog entries only: identifiers below 16 are the volume's own files.
        std::string inode = o.substr(o.rfind("<inode>"));
        // The number is taken from the last inode tag, so one that belongs to a nested parent
        // object is passed over. The number is parsed last, after the other two conditions have
        // let the entry through.
        if (field(o, "alloc") != "1" || field(o, "meta_type") != "1" || std::stoul(field(inode, "inode")) < 16)
            continue;
        ListedFile f{std::stoull(field(o, "filesize")), {}};
        for (auto r = std::sregex_iterator(o.begin(), o.end(), run); r != std::sregex_iterator(); ++r) {
            uint64_t offset = std::stoull((*r)[1].str()), length = std::stoull((*r)[2].str());
            // A run's length is rounded up to whole blocks: 5000 bytes become (5000 + 4095) / 4096
            // = 2 blocks.
            f.runs.push_back({uint32_t(offset / blockSize), uint32_t((length + blockSize - 1) / blockSize)});
        }
        out[field(o, "filename")] = f;
    }
    return out;
}

TEST(HfsNormalScanRealImages, JournaledVolumeMatchesItsListing)
{
    VYN_NEEDS_SHARED_FIXTURES();
    TempDir dir;
    auto image = FixtureFiles::unzip("hfsplus-journaled-gen1.zip", "image.gen1.dmg", dir.path());
    ASSERT_FALSE(image.empty());
    std::ifstream xmlFile(dir.path() / "image.gen1.xml");
    std::stringstream xml;
    xml << xmlFile.rdbuf();
    std::map<std::string, ListedFile> listed = listedFiles(xml.str(), 4096);
    ASSERT_EQ(listed.size(), 7u);

    ScannedImage scan(FixtureFiles::readAll(image), 512);
    ASSERT_TRUE(scan.scan());
    std::map<std::string, ListedFile> got;
    // The listing was reduced to regular files, so folders are left out here too.
    for (const auto& [path, e] : scan.tree())
        if (!e.folder)
            got[path] = {e.size, e.extents};
    // Equal counts, together with finding each listed path below, prove that the scan made no
    // additional files.
    ASSERT_EQ(got.size(), listed.size());
    for (const auto& [path, want] : listed) {
        ASSERT_TRUE(got.count(path)) << path;
        EXPECT_EQ(got[path].size, want.size) << path;
        EXPECT_EQ(got[path].runs, want.runs) << path;
    }
}

// ---- builder volumes ----

struct Geometry {
    const char* name;
    uint32_t sectorSize = 512;
    uint32_t blockSize = 4096;
    uint16_t nodeSize = 512;
    // 0 leaves the depth unchecked; another value must be reached by the build.
    uint16_t depth = 0;
    size_t leafLimit = 0;
    // populate adds one to this, so 19 gives a file of 20 extents.
    uint32_t fragments = 1;
    uint32_t catalogFragments = 1;
    HfsKind kind = HfsKind::HfsPlus;
    bool wrapper = false;
};

class HfsNormalScanVolumes : public ::testing::TestWithParam<Geometry> {};

TEST_P(HfsNormalScanVolumes, TreeHoldsEveryEntryAndItsBytes)
{
    const Geometry& g = GetParam();
    HfsImageBuilder b;
    b.setKind(g.kind).setSectorSize(g.sectorSize).setBlockSize(g.blockSize);
    b.setNodeSize(HfsTree::Catalog, g.nodeSize);
    b.setTreeShape(HfsTree::Catalog, {.depth = g.depth, .leafRecordLimit = g.leafLimit});
    b.setFileFragments(HfsTree::Catalog, g.catalogFragments);
    if (g.wrapper)
        b.enableWrapper();
    // At depth 1 a single leaf is the whole tree and must hold all records, so the 20 extra files
    // are left out and five files and three folders remain.
    Contents contents = populate(b, g.fragments, g.depth == 1 ? 0 : 20);
    HfsImageLayout layout;
    auto image = scanned(b, layout, g.sectorSize);
    // Without this check a case could pass on a tree of another shape than the one it is meant to
    // cover.
    if (g.depth) {
        ASSERT_EQ(layout.catalog.depth, g.depth);
    }

    ASSERT_TRUE(image->scan());
    const Volume& v = image->volume();
    EXPECT_EQ(v.HPlusVolStart, layout.volumeStartSector());
    EXPECT_EQ(image->tree(), expectedTree(layout));
    expectContents(*image, contents);
    EXPECT_EQ(v.fileCount, contents.size());
    EXPECT_EQ(v.folderCount, 3u);
    EXPECT_EQ(v.orphEntriesTotal, 0u);
    EXPECT_EQ(v.dirRoot->fileCount, contents.size());
    // The root's count covers all levels, not just its direct children: 25 files and 3 folders
    // make 28.
    EXPECT_EQ(v.dirRoot->childrenCount, contents.size() + 3);
    EXPECT_FALSE(v.level2IndexNodeHasProblems);
}

// In overflowExtents both the file and the catalog itself have more than eight extents, so the
// catalog cannot be read whole without the extents tree.
INSTANTIATE_TEST_SUITE_P(Geometries, HfsNormalScanVolumes,
    ::testing::Values(Geometry{.name = "depth1", .nodeSize = 8192, .depth = 1},
        Geometry{.name = "depth2", .nodeSize = 4096, .depth = 2, .leafLimit = 3},
        Geometry{.name = "depth3", .depth = 3, .leafLimit = 3},
        Geometry{.name = "overflowExtents", .fragments = 19, .catalogFragments = 11},
        Geometry{.name = "hfsx", .kind = HfsKind::HfsX}, Geometry{.name = "wrapped", .wrapper = true},
        Geometry{.name = "sectors4096", .sectorSize = 4096, .nodeSize = 4096, .leafLimit = 4}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a broken leaf chain ----

struct Break {
    const char* name;
    // Further damage, given where the undamaged build put the nodes.
    std::function<void(HfsDamage&, const HfsTreeLayout&)> damage;
    bool searched; // the catalog file was searched node by node
};

class HfsNormalScanBrokenChain : public ::testing::TestWithParam<Break> {};

TEST_P(HfsNormalScanBrokenChain, LeavesAreFoundAgain)
{
    HfsImageBuilder b;
    b.setNodeSize(HfsTree::Catalog, 512).setTreeShape(HfsTree::Catalog, {.depth = 3, .leafRecordLimit = 3, .indexRecordLimit = 6});
    Contents contents = populate(b);
    // This build serves only to learn the node numbers. The damage is then added to the same
    // builder, whose unchanged files and tree shape keep those numbers valid in the second build.
    std::vector<uint8_t> dry;
    const HfsTreeLayout undamaged = b.build(dry).catalog;
    // The 28 entries have at least 56 records, so at three to a leaf there are 19 leaves or more,
    // and at six children to an index node at least four nodes above them.
    ASSERT_GE(undamaged.indexLevels.at(0).size(), 2u);
    b.damage().breakLeafLink(HfsTree::Catalog, 2);
    GetParam().damage(b.damage(), undamaged);
    HfsImageLayout layout;
    auto image = scanned(b, layout);

    ASSERT_TRUE(image->scan());
    EXPECT_EQ(image->tree(), expectedTree(layout));
    expectContents(*image, contents);
    const Volume& v = image->volume();
    // The array exists only after a search of the catalog file, so its presence shows which way
    // the leaves were found.
    EXPECT_EQ(bool(v.leafNodePointerTotalArray), GetParam().searched);
    if (v.leafNodePointerTotalArray) {
        // Neither a leaf missed nor one collected twice would give this count.
        EXPECT_EQ(v.leafNodePointerTotalArray->count(), layout.catalog.leafNodes.size());
    }
}

// An index node that no longer tests as one.
void breakIndexNode(HfsDamage& d, uint32_t node)
{
    // Byte 8 of a node descriptor is the node kind, and 0x55 is none of the kinds HFS+ defines.
    d.editNode(HfsTree::Catalog, HfsNodeRef::node(node), [](std::span<uint8_t> n) { n[8] = 0x55; });
}

// The cases take away one level after another: first the index is whole, then the root is
// unusable, then the level above the leaves as well, so that only the leaves can be recognised.
INSTANTIATE_TEST_SUITE_P(Ways, HfsNormalScanBrokenChain,
    ::testing::Values(Break{"throughTheIndex", [](HfsDamage&, const HfsTreeLayout&) {}, false},
        Break{"throughTheLevel2Search", [](HfsDamage& d, const HfsTreeLayout& t) { breakIndexNode(d, t.rootNode); },
            true},
        Break{"throughTheCatalogSearch",
            [](HfsDamage& d, const HfsTreeLayout& t) {
                breakIndexNode(d, t.rootNode);
                for (uint32_t n : t.indexLevels.at(0))
                    breakIndexNode(d, n);
            },
            true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- damage ----

struct Damage {
    const char* name;
    std::function<void(HfsDamage&, const HfsTreeLayout&)> apply;
    // Every entry is still found; otherwise those whose record lies in the fourth leaf may
    // be missing (and the folders below a missing folder).
    bool complete;
    // The device refuses to read the leaf, while its bytes in the image stay intact.
    bool failFourthLeafRead = false;
    uint32_t fragments = 1;          // of Docs/frag.bin beyond one
    const char* mayLose = nullptr;   // a file the damage may cost besides the fourth leaf's
};

class HfsNormalScanDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(HfsNormalScanDamage, EndsWithATreeAndLosesNoOtherFile)
{
    const Damage& d = GetParam();
    HfsImageBuilder b;
    b.setNodeSize(HfsTree::Catalog, 512).setTreeShape(HfsTree::Catalog, {.depth = 3, .leafRecordLimit = 3, .indexRecordLimit = 6});
    Contents contents = populate(b, d.fragments);
    std::vector<uint8_t> dry;
    const HfsTreeLayout undamaged = b.build(dry).catalog;
    d.apply(b.damage(), undamaged);
    HfsImageLayout layout;
    std::vector<uint8_t> bytes;
    layout = b.build(bytes);
    // Leaves count from 0 in chain order, so this is the node that the cases below call leaf(3).
    const uint32_t damagedLeaf = layout.catalog.leafNodes.at(3);
    ScannedImage image(std::move(bytes), 512);
    // A node here is 512 bytes, one sector, so the failure covers exactly this leaf. It must be
    // set before the scan reads the device.
    if (d.failFourthLeafRead)
        image.device().failBytes(ScannedImage::kDisk, *layout.nodeOffset(layout.catalog, damagedLeaf), 512);

    ASSERT_TRUE(image.scan());
    ScannedTree got = image.tree();
    // The map keeps one entry per path, so a second node for the same path would make the node
    // count larger than the map.
    EXPECT_EQ(nodesBelow(image.volume().dirRoot), got.size()) << "no entry is made twice";
    if (d.complete) {
        EXPECT_EQ(got, expectedTree(layout));
        expectContents(image, contents);
        return;
    }
    const ScannedTree want = expectedTree(layout);
    for (const HfsEntryLayout& e : layout.entries) {
        if (e.folder || e.catalogLeaf == damagedLeaf)
            continue;
        std::string name = Utf16::toUtf8(e.name);
        // A layout entry has a name but no path, so the path is looked up by the file's extents.
        // Files share no blocks, and only one file is empty, so the match is unique.
        auto at = std::find_if(want.begin(), want.end(), [&](const auto& w) {
            return !w.second.folder && w.second.extents == e.data.extents;
        });
        ASSERT_NE(at, want.end());
        const std::string& path = at->first;
        if (d.mayLose && path == d.mayLose)
            continue;
        // A file whose folder was lost with the leaf may appear under Lost Files with its bare
        // name.
        const std::string lost = "Lost Files/" + name;
        ASSERT_TRUE(got.count(path) || got.count(lost)) << path << " is lost";
        const NewDir* file = image.find(got.count(path) ? path : lost);
        EXPECT_EQ(image.bytesOf(file), contents.at(path)) << path;
    }
    // Files still in their place must match in size and extents too, and at() throws for a path
    // that was never on the volume. The file named by mayLose may be missing, but if it is in
    // place it must be correct.
    for (const auto& [path, e] : got)
        if (!e.folder && path.rfind("Lost Files/", 0) != 0) {
            EXPECT_EQ(e, want.at(path)) << path;
        }
}

// The forward link is the first field of a node descriptor, at byte 0, in index nodes as in
// leaves.
void setFLink(HfsDamage& d, uint32_t node, uint32_t to)
{
    d.editNode(HfsTree::Catalog, HfsNodeRef::node(node), [to](std::span<uint8_t> n) { BigEndianBytes::put32(n, 0, to); });
}

INSTANTIATE_TEST_SUITE_P(Switches, HfsNormalScanDamage,
    ::testing::Values(
        Damage{"leafLinkCycle", [](HfsDamage& d, const HfsTreeLayout&) { d.linkLeafBack(HfsTree::Catalog, 5, 1); }, true},
        Damage{"leafLinkToNowhere",
            [](HfsDamage& d, const HfsTreeLayout&) { d.setLeafLink(HfsTree::Catalog, 4, 0x7FFFFFF0); }, true},
        Damage{"leafLinkToTheRoot",
            [](HfsDamage& d, const HfsTreeLayout& t) { d.setLeafLink(HfsTree::Catalog, 4, t.rootNode); }, true},
        Damage{"level2Cycle",
            [](HfsDamage& d, const HfsTreeLayout& t) {
                // The broken leaf link comes first, because with a whole leaf chain the scan would
                // have no need of the index level damaged next.
                d.breakLeafLink(HfsTree::Catalog, 1);
                setFLink(d, t.indexLevels[0][1], t.indexLevels[0][0]);
            },
            true},
        Damage{"indexChildPointersOutside",
            [](HfsDamage& d, const HfsTreeLayout& t) {
                d.breakLeafLink(HfsTree::Catalog, 1);
                d.editNode(HfsTree::Catalog, HfsNodeRef::node(t.indexLevels[0][0]), [](std::span<uint8_t> n) {
                    // the first record's key length, then its child pointer
                    size_t r = size_t(n[n.size() - 2]) << 8 | n[n.size() - 1];
                    // The last two bytes of the node give the offset of record 0. For a record at
                    // 14 with a key length of 16, the child pointer lies at 14 + 2 + 16 = 32.
                    size_t key = size_t(n[r]) << 8 | n[r + 1];
                    BigEndianBytes::put32(n, r + 2 + key, 0xFFFFFF00);
                });
            },
            true},
        Damage{"destroyedPrimaryHeader", [](HfsDamage& d, const HfsTreeLayout&) { d.destroyPrimaryHeader(); }, true},
        Damage{"destroyedAlternateHeader", [](HfsDamage& d, const HfsTreeLayout&) { d.destroyAlternateHeader(); },
            true},
        Damage{"extentsTreeRecordCountPastTheNode",
            [](HfsDamage& d, const HfsTreeLayout&) {
                // The tree holds the extents of Docs/frag.bin after its eighth, so this file alone
                // may be lost.
                d.setRecordCount(HfsTree::Extents, HfsNodeRef::root(), 0xFFFF);
            },
            false, false, 19, "Docs/frag.bin"},
        Damage{"extentsTreeRecordOffsetOutsideTheNode",
            [](HfsDamage& d, const HfsTreeLayout&) {
                d.setRecordOffset(HfsTree::Extents, HfsNodeRef::root(), 0, 0xFFF0);
            },
            false, false, 19, "Docs/frag.bin"},
        Damage{"recordCountPastTheNode",
            [](HfsDamage& d, const HfsTreeLayout&) { d.setRecordCount(HfsTree::Catalog, HfsNodeRef::leaf(3), 0xFFFF); },
            false},
        Damage{"recordCountJustPastTheNode",
            [](HfsDamage& d, const HfsTreeLayout&) {
                // After the 14-byte descriptor 498 bytes remain, room for 249 two-byte offsets and
                // nothing else, so 250 is the first count that cannot fit.
                d.setRecordCount(HfsTree::Catalog, HfsNodeRef::leaf(3), (512 - 14) / 2 + 1);
            },
            false},
        Damage{"recordOffsetOutsideTheNode",
            [](HfsDamage& d, const HfsTreeLayout&) {
                // 0xFFF0 is 65520, far beyond a node of 512 bytes.
                d.setRecordOffset(HfsTree::Catalog, HfsNodeRef::leaf(3), 0, 0xFFF0);
            },
            false},
        Damage{"recordOffsetIntoTheTable",
            [](HfsDamage& d, const HfsTreeLayout&) { d.setRecordOffset(HfsTree::Catalog, HfsNodeRef::leaf(3), 1, 508); },
            false},
        Damage{"keyLengthTooShort",
            [](HfsDamage& d, const HfsTreeLayout&) { d.setKeyLength(HfsTree::Catalog, HfsNodeRef::leaf(3), 1, 4); },
            false},
        Damage{"keyLengthTooLong",
            [](HfsDamage& d, const HfsTreeLayout&) { d.setKeyLength(HfsTree::Catalog, HfsNodeRef::leaf(3), 1, 600); },
            false},
        Damage{"keyLengthPastTheNode",
            [](HfsDamage& d, const HfsTreeLayout&) { d.setKeyLength(HfsTree::Catalog, HfsNodeRef::leaf(3), 2, 480); },
            false},
        Damage{"nameLongerThanItsKey",
            [](HfsDamage& d, const HfsTreeLayout&) {
                // The first record follows the 14-byte descriptor, and its name length comes after
                // the 2-byte key length and the 4-byte parent identifier, at byte 20. A name of
                // 200 UTF-16 units needs 400 bytes, more than its key has.
                d.editNode(HfsTree::Catalog, HfsNodeRef::leaf(3), [](std::span<uint8_t> n) {
                    BigEndianBytes::put16(n, 14 + 6, 200);
                });
            },
            false},
        Damage{"failedLeafRead", [](HfsDamage&, const HfsTreeLayout&) {}, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HfsNormalScanRecords, RecordsThatMakeNoNode)
{
    HfsImageBuilder b;
    b.addFile(HfsImageBuilder::root, "kept.txt", testBytes(5000, 1));
    b.addFile(HfsImageBuilder::root, ".DS_Store", testBytes(10, 2));
    // 5000 bytes fill two blocks of 4096, so a recorded total of three does not agree with the
    // size.
    b.addFile(HfsImageBuilder::root, "one block too many", testBytes(5000, 3), {.recordedTotalBlocks = 3});
    // 9000 bytes would need three blocks, but the data has only two.
    b.addFile(HfsImageBuilder::root, "longer than its blocks", testBytes(5000, 4), {.recordedLogicalSize = 9000});
    // Size and block count agree here, at 268435456 blocks, so only a comparison with the volume's
    // own size can reject the record.
    b.addFile(HfsImageBuilder::root, "larger than the volume", testBytes(5000, 5),
        {.recordedLogicalSize = 1ull << 40, .recordedTotalBlocks = uint32_t((1ull << 40) / 4096)});
    HfsImageLayout layout;
    auto image = scanned(b, layout);
    ASSERT_TRUE(image->scan());
    ScannedTree tree = image->tree();
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree.begin()->first, "kept.txt");
    // Records that are passed over must not be counted either.
    EXPECT_EQ(image->volume().fileCount, 1u);
}

TEST(HfsNormalScanProgress, TheWalkReportsThroughTheTickAndTheHandOver)
{
    HfsImageBuilder b;
    b.setNodeSize(HfsTree::Catalog, 512).setTreeShape(HfsTree::Catalog, {.leafRecordLimit = 3});
    populate(b);
    HfsImageLayout layout;
    auto image = scanned(b, layout);
    // These are separate steps instead of scan(), so that the controller's log can be cleared
    // right before the walk. The header must be read before the trees can be checked.
    ASSERT_TRUE(image->volume().initializeVIB() && image->volume().checkCatalogAndExtentsFile() == HfsReadResult::Ok);
    image->controller().clear();
    image->volume().makeTree();

    std::vector<std::string> calls = image->controller().callNames();
    // The entry before the last is read below, so the log must be long enough for that index.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls.front(), "setUpTimer");
    EXPECT_EQ(calls.back(), "invalidateTimer");
    // The last record of the walk: the four counters and a full bar.
    Value last = image->controller().calls()[calls.size() - 2].argument;
    ASSERT_TRUE(last.isDict());
    EXPECT_EQ(last.dict()->uint64ForKey("Files"), image->volume().fileCount);
    // The bar counts leaf records, so it is full when it reaches the number expected for the whole
    // catalog.
    EXPECT_EQ(last.dict()->uint64ForKey("BarDoubleValue"), image->volume().leafRecords);
    // Nodes made after the first leaf left a record for the tick, which nothing took.
    EXPECT_TRUE(image->volume().timerFireMethodCanRun());
    // The record left for the tick has the status text and the remaining time besides the
    // counters.
    EXPECT_EQ(image->volume().dataUpdate()->stringForKey("Progress Status"), "default");
    EXPECT_TRUE(image->volume().dataUpdate()->contains("TimeRemaining"));
}

} // namespace
