/*
 * Runs three separate examinations of the same image and compares what each leaves behind with
 * what an independent test reader finds. A case makes an Image, expectedOf reads the wanted
 * Geometry from it, ThreeSteps runs the examinations, and geometryOf copies their results out of
 * the DMedia or Volume for comparison. Further tests cover a gap in the catalog's extent list and
 * how the results tell a failed read from damaged data. The header checks must have succeeded
 * before catalog nodes are read through the Volume.
 */
#include "CatalogNodes.h"
#include "FixtureFiles.h"
#include "HfsImageBuilder.h"
#include "HfsImageReader.h"
#include "HfsPlusConversions.h"
#include "HfsPlusVolumeName.h"
#include "HfsReadPrinter.h"
#include "HfsScanSupport.h"
#include "TempDir.h"

#include "BigEndianBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

// The three steps that examine an HFS+ volume read its geometry through one reader
// (HfsVolumeGeometry): the partition naming, the found-volume verification and a scan's
// header checks. Each must leave the same bookkeeping, the volume's own.

namespace {

// What a step that examined a volume leaves in the DMedia.
struct Geometry {
    // Counted in sectors, not bytes: 4096-byte blocks on 512-byte sectors give 8. The two node
    // sizes below are in sectors as well.
    int32_t blockSize = 0;
    std::vector<Extent> extentsExt;
    std::vector<Extent> catalogExt;
    int32_t extNodeSize = 0;
    int32_t catNodeSize = 0;
    uint32_t extRootNode = 0;
    uint32_t catRootNode = 0;
    uint32_t firstLeafNode = 0;
    bool operator==(const Geometry&) const = default;
};

void PrintTo(const Geometry& g, std::ostream* os)
{
    *os << "block " << g.blockSize << ", extents file";
    for (const Extent& e : g.extentsExt)
        *os << " " << e.startBlock << "+" << e.blockCount;
    *os << " (nodes of " << g.extNodeSize << ", root " << g.extRootNode << "), catalog";
    for (const Extent& e : g.catalogExt)
        *os << " " << e.startBlock << "+" << e.blockCount;
    *os << " (nodes of " << g.catNodeSize << ", root " << g.catRootNode << ", first leaf " << g.firstLeafNode << ")";
}

Geometry geometryOf(const DMedia& m)
{
    // The values are matched to Geometry by position, so this list must follow the order of its
    // members. Swapping two of the same type would still compile.
    return {m.blockSize, m.extentsExt, m.catalogExt, m.extNodeSize, m.catNodeSize, m.extRootNode, m.catRootNode,
        m.firstLeafNode};
}

std::vector<Extent> asExtents(const std::vector<HFSPlusExtentDescriptor_>& from)
{
    std::vector<Extent> out;
    // Descriptors are taken over as they come, without the test for a zero start that expectedOf
    // applies to the extents file.
    for (const HFSPlusExtentDescriptor_& d : from)
        out.emplace_back(d.startBlock, d.blockCount);
    return out;
}

// A volume on an image, where its header lies.
struct Image {
    std::vector<uint8_t> bytes;
    // In bytes from the start of the image, and not 0 when the volume lies inside a wrapper.
    uint64_t volumeOffset = 0;
    uint32_t sectorSize = 512;
};

// The volume's geometry as the test reader finds it.
Geometry expectedOf(const Image& image)
{
    HfsImageReader reader(image.bytes, image.volumeOffset);
    // A failed open is reported but does not end the test here. The caller's check on catNodeSize
    // is there to stop it.
    EXPECT_TRUE(reader.open());
    Geometry g;
    g.blockSize = int32_t(reader.vib().blockSize / image.sectorSize);
    // The header has a fixed number of extent slots, and the unused ones are zero, so they are
    // left out.
    for (const HFSPlusExtentDescriptor_& d : reader.vib().extentsFile.extents)
        if (d.startBlock != 0)
            g.extentsExt.emplace_back(d.startBlock, d.blockCount);
    g.catalogExt = asExtents(reader.catalogExtents());
    g.extNodeSize = reader.extentsHeader().nodeSize / image.sectorSize;
    g.catNodeSize = reader.catalogHeader().nodeSize / image.sectorSize;
    g.extRootNode = reader.extentsHeader().rootNode;
    g.catRootNode = reader.catalogHeader().rootNode;
    g.firstLeafNode = reader.catalogHeader().firstLeafNode;
    return g;
}

VolumeInformationBlock headerAt(const Image& image)
{
    VolumeInformationBlock vib{};
    // An HFS+ volume header lies 1024 bytes into its volume and is big-endian, so it is converted
    // before use. The image must reach at least to the header's end.
    std::memcpy(&vib, image.bytes.data() + image.volumeOffset + 1024, sizeof vib);
    HfsPlusConversions::convertVIB(vib);
    return vib;
}

// The three steps over one image; a scan's Volume for the header checks, and a plain DMedia
// of the same device for the naming and the verification.
struct ThreeSteps {
    // Kept beside the scan because disk(), volumeStart() and headerAt still need the bytes and
    // sizes after the scan has taken its own copy.
    Image image;
    ScannedImage scan;

    // No volume start is passed on, so the scan's partition begins at sector 0 even for a wrapped
    // volume. The header checks have to find the inner volume themselves, while naming and
    // verification are told where it starts.
    explicit ThreeSteps(const Image& i) : image(i), scan(std::vector<uint8_t>(i.bytes), i.sectorSize) {}

    DMedia disk() const
    {
        // Each call returns a new DMedia, so no step can pass by reading what another left. The
        // path is the one under which the scan registered its image.
        return DMedia(ScannedImage::kDisk, image.sectorSize, image.bytes.size() / image.sectorSize);
    }
    uint64_t volumeStart() const { return image.volumeOffset / image.sectorSize; }

    std::optional<std::string> name(DMedia& media) const
    {
        // atVolumeStart receives only the media, so the start has to be set on it beforehand.
        media.HPlusVolStart = volumeStart();
        return HfsPlusVolumeName::atVolumeStart(media);
    }
    std::string verify(DMedia& media) const
    {
        media.volumeScanArray = Array::make();
        ArrayRef pair = Array::make();
        media.verifyVolumeAndGetData(headerAt(image), volumeStart(), pair, 0);
        // The verdict is read from the last item of the pair. With fewer than two items the result
        // is an empty string, which does not equal "Valid".
        return pair->items().size() >= 2 ? pair->items().back().string() : "";
    }
    HfsReadResult check()
    {
        Volume& v = scan.volume();
        // A header that is not found counts as Corrupt here, whatever the cause, so only the tree
        // checks can yield ReadFailed.
        if (!v.initializeVIB())
            return HfsReadResult::Corrupt;
        return v.checkCatalogAndExtentsFile();
    }
};

// The progress records a controller got, by their "Progress Status".
std::vector<std::string> progressStatuses(const RecordingController& controller)
{
    std::vector<std::string> out;
    // Other controller calls are passed over, and the order of the progress records is kept.
    for (const RecordingController::Call& c : controller.calls())
        if (c.name == "updateProgress:")
            out.push_back(c.argument.dict()->stringForKey("Progress Status"));
    return out;
}

struct VolumeCase {
    const char* name;
    std::function<Image()> make;
    bool shared = false; // unpacked from the shared fixtures folder
};

// Gives GoogleTest the case's name to print in place of the raw bytes of the struct.
void PrintTo(const VolumeCase& c, std::ostream* os)
{
    *os << c.name;
}

// A folder, a small file and one of twelve extents: a volume the header test takes.
HfsImageBuilder& withContents(HfsImageBuilder& b)
{
    auto docs = b.addFolder(HfsImageBuilder::root, "Docs");
    b.addFile(docs, "note.txt", std::vector<uint8_t>(6000, 'n'));
    // A catalog record holds eight extents, so four of the twelve go to the extents overflow file
    // and that tree gets records of its own.
    b.addFile(HfsImageBuilder::root, "many.bin", std::vector<uint8_t>(40 * 4096, 'm'), {.dataFragments = 12});
    return b;
}

Image imageOf(const HfsImageBuilder& b, uint32_t sectorSize = 512, HfsImageLayout* layout = nullptr)
{
    Image image;
    // The sector size is only noted here and not handed to the builder. A caller that passes 4096
    // must also have called setSectorSize(4096), or offsets in sectors will not fit the image.
    image.sectorSize = sectorSize;
    HfsImageLayout l = b.build(image.bytes);
    image.volumeOffset = l.volumeOffset;
    if (layout)
        *layout = l;
    return image;
}

// The builder is taken by value, as withContents changes it.
Image built(HfsImageBuilder b, uint32_t sectorSize = 512)
{
    return imageOf(withContents(b), sectorSize);
}

Image shared(const std::function<std::filesystem::path(const std::filesystem::path&)>& unpack)
{
    static TempDir dir; // the images are read once, then held by the tests
    std::filesystem::path path = unpack(dir.path());
    // If unpacking fails, the image comes back without bytes, and the test stops at its check for
    // an empty image. The offset of 0 means a shared image must be a bare volume.
    EXPECT_FALSE(path.empty());
    return {path.empty() ? std::vector<uint8_t>{} : FixtureFiles::readAll(path), 0, 512};
}

class HfsVolumeGeometry : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(HfsVolumeGeometry, NamingVerificationAndHeaderChecksLeaveTheVolumesOwnGeometry)
{
    // This comes before make(), which would already try to unpack the fixture.
    if (GetParam().shared)
        VYN_NEEDS_SHARED_FIXTURES();
    const Image image = GetParam().make();
    ASSERT_FALSE(image.bytes.empty());
    const Geometry want = expectedOf(image);
    // Guards against a reader that found nothing: an all-zero Geometry would match steps that also
    // left nothing.
    ASSERT_GT(want.catNodeSize, 0);
    ThreeSteps steps(image);

    // Each of the first two steps gets a DMedia of its own, and the header checks use the scan's
    // Volume.
    DMedia named = steps.disk();
    EXPECT_TRUE(steps.name(named)) << "named after its root folder";
    EXPECT_EQ(geometryOf(named), want) << "partition naming";

    DMedia verified = steps.disk();
    EXPECT_EQ(steps.verify(verified), "Valid");
    EXPECT_EQ(geometryOf(verified), want) << "found-volume verification";

    ASSERT_EQ(steps.check(), HfsReadResult::Ok);
    EXPECT_EQ(geometryOf(steps.scan.volume()), want) << "header checks";
    HfsImageReader reader(image.bytes, image.volumeOffset);
    ASSERT_TRUE(reader.open());
    EXPECT_EQ(steps.scan.volume().catTreeDepth, reader.catalogHeader().treeDepth);
    // Each file or folder has a thread record beside its own record in the catalog, so the count
    // of entries is half the leaf records: 8 records make 4 entries.
    EXPECT_EQ(steps.scan.volume().leafRecords, reader.catalogHeader().leafRecords / 2);
    // Only the header checks tell the controller, each tree's check in turn.
    EXPECT_EQ(progressStatuses(steps.scan.controller()),
        (std::vector<std::string>{"Checking Extents File ...", "Checking Extents File ... done",
            "Checking Catalog File ..."}));
}

INSTANTIATE_TEST_SUITE_P(Volumes, HfsVolumeGeometry,
    ::testing::Values(VolumeCase{"Plain", [] { return built(HfsImageBuilder()); }},
        VolumeCase{"CatalogWithOverflowExtents",
            [] {
                HfsImageBuilder b;
                // Eight of the eleven fragments fit in the volume header. The other three are
                // found only through the extents overflow file, so a step that stops at the header
                // would come out short.
                b.setNodeSize(HfsTree::Catalog, 4096).setFileFragments(HfsTree::Catalog, 11);
                return built(b);
            }},
        VolumeCase{"Wrapped",
            [] {
                HfsImageBuilder b;
                // The HFS+ volume is embedded in an outer HFS volume and starts at some offset
                // into the image.
                b.enableWrapper();
                return built(b);
            }},
        VolumeCase{"Hfsx",
            [] {
                HfsImageBuilder b;
                // HFSX has a signature of its own, which each of the steps has to accept.
                b.setKind(HfsKind::HfsX);
                return built(b);
            }},
        VolumeCase{"Sectors4096",
            [] {
                HfsImageBuilder b;
                // Blocks of 8192 bytes on 4096-byte sectors give a blockSize of 2, which shows up
                // any step that assumes 512-byte sectors.
                b.setSectorSize(4096).setBlockSize(8192);
                return built(b, 4096);
            }},
        VolumeCase{"WrappedOn4096ByteSectors",
            [] {
                HfsImageBuilder b;
                // With sectors this large the header at byte 1024 lies inside the volume's first
                // sector and not at the start of one, and here the volume is also offset by its
                // wrapper.
                b.setSectorSize(4096).enableWrapper();
                return built(b, 4096);
            }},
        VolumeCase{"SharedSmallVolume",
            [] {
                return shared([](const auto& dir) { return FixtureFiles::gunzip("hfsplus-small.img.gz", dir); });
            },
            true},
        VolumeCase{"SharedJournaledVolume",
            [] {
                return shared([](const auto& dir) {
                    return FixtureFiles::unzip("hfsplus-journaled-gen1.zip", "image.gen1.dmg", dir);
                });
            },
            true}),
    [](const auto& info) { return std::string(info.param.name); });

// A header whose catalog fork lists an extent of start block 0 among its eight: all three
// steps pass over it and keep the ones after it, as they stood on the disk.
TEST(HfsVolumeGeometryExtentLists, AZeroStartAmongTheCatalogsExtentsIsPassedOverByAllThree)
{
    HfsImageBuilder b;
    // Eight fragments fill the header's slots exactly, so there are entries both before and after
    // the one that is zeroed.
    withContents(b).setNodeSize(HfsTree::Catalog, 4096).setFileFragments(HfsTree::Catalog, 8);
    HfsImageLayout plain;
    // A first build without damage yields the true extents. The same builder then gets the damage
    // and is built again.
    imageOf(b, 512, &plain);
    ASSERT_EQ(plain.catalog.extents.size(), 8u);
    // The fifth descriptor (at byte 16 + 8 × 4 of the fork) loses its start block.
    b.damage().editPrimaryHeader([](std::span<uint8_t> h) { BigEndianBytes::put32(h, 272 + 16 + 8 * 4, 0); });
    const Image image = imageOf(b);

    std::vector<Extent> want;
    // Index 4 is the fifth descriptor, so seven extents are expected, in their original order.
    for (size_t i = 0; i < plain.catalog.extents.size(); ++i)
        if (i != 4)
            want.emplace_back(plain.catalog.extents[i].startBlock, plain.catalog.extents[i].blockCount);

    ThreeSteps steps(image);
    DMedia named = steps.disk();
    steps.name(named);
    EXPECT_EQ(named.catalogExt, want) << "partition naming";
    DMedia verified = steps.disk();
    steps.verify(verified);
    EXPECT_EQ(verified.catalogExt, want) << "found-volume verification";
    // The checks still succeed, since the catalog's header node is node 0 and lies in the first
    // extent, before the gap.
    EXPECT_EQ(steps.check(), HfsReadResult::Ok);
    EXPECT_EQ(steps.scan.volume().catalogExt, want) << "header checks";
}

// What the header checks tell apart when a tree's header node does not come through.
TEST(HfsReadResults, HeaderChecksTellAnUnreadableTreeHeaderFromADamagedOne)
{
    HfsImageBuilder b;
    HfsImageLayout layout;
    const Image image = imageOf(withContents(b), 512, &layout);
    struct Case {
        const char* name;
        // The first block of a tree's first extent, which holds its header node.
        uint32_t failingBlock;
        HfsReadResult want;
    };
    const Case cases[] = {
        {"extents header unreadable", layout.extentsTree.extents.front().startBlock, HfsReadResult::ReadFailed},
        {"catalog header unreadable", layout.catalog.extents.front().startBlock, HfsReadResult::ReadFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device and Volume for each case, so a sector set to fail in one does not carry
        // over to the next.
        ThreeSteps steps(image);
        // blockSector turns the block number into a sector of the image. One failing sector is
        // enough to spoil the read of the header node.
        steps.scan.device().failSector(ScannedImage::kDisk, layout.blockSector(c.failingBlock), 512);
        EXPECT_EQ(steps.check(), c.want);
    }

    HfsImageBuilder damaged;
    // A B-tree header node holds three records, so a count of 2 makes a node that can be read but
    // fails its test. That is why Corrupt is expected and not ReadFailed.
    damaged.damage().setRecordCount(HfsTree::Catalog, HfsNodeRef::header(), 2);
    ThreeSteps steps(built(damaged));
    EXPECT_EQ(steps.check(), HfsReadResult::Corrupt) << "a header node that fails its test";
}

TEST(HfsReadResults, CatalogNodeReadsTellANodeOutsideTheFileFromAFailedRead)
{
    HfsImageBuilder b;
    HfsImageLayout layout;
    ThreeSteps steps(imageOf(withContents(b), 512, &layout));
    // The node reads below depend on the node size and catalog extents that these checks leave in
    // the Volume.
    ASSERT_EQ(steps.check(), HfsReadResult::Ok);
    const Volume& v = steps.scan.volume();
    std::vector<uint8_t> node;
    EXPECT_EQ(CatalogNodes::readNode(v, layout.catalog.firstLeafNode, node), HfsReadResult::Ok);
    // The buffer starts out empty, so its size here is the one readNode gave it.
    EXPECT_EQ(node.size(), layout.catalog.nodeSize);

    const int reads = steps.scan.device().reads();
    // Node numbers run from 0 to totalNodes - 1, so this one lies well beyond the file.
    EXPECT_EQ(CatalogNodes::readNode(v, layout.catalog.totalNodes + 100, node), HfsReadResult::Corrupt);
    EXPECT_EQ(steps.scan.device().reads(), reads) << "a node outside the file is not read";

    // The node that was read successfully above now fails, so the different result comes from the
    // device alone.
    steps.scan.device().failSector(ScannedImage::kDisk, v.catNodeToSector(layout.catalog.firstLeafNode), 512);
    EXPECT_EQ(CatalogNodes::readNode(v, layout.catalog.firstLeafNode, node), HfsReadResult::ReadFailed);
    // An emptied buffer would pass as well, since all_of holds for a range without elements.
    EXPECT_TRUE(std::all_of(node.begin(), node.end(), [](uint8_t x) { return x == 0; })) << "no stale bytes";
}

} // namespace
