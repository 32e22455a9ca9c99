// The HFS+ normal scan's fuzz entry driven from builder volumes, each damaged by one of the
// builder's switches. Usage: see FuzzDriver.
#include "FuzzDriver.h"
#include "HfsImageBuilder.h"

#include <algorithm>
#include <functional>

namespace {

using Id = HfsImageBuilder::EntryId;

// The bytes of s without its closing zero.
std::vector<uint8_t> text(const char* s)
{
    return {s, s + std::char_traits<char>::length(s)};
}

// Small nodes and few records a node, so a small volume has several leaves and index levels.
HfsImageBuilder volume(uint32_t sectorSize = 512)
{
    // The damages in main name catalogue leaves up to number 3, so taking entries away or raising
    // the record limits can leave a damage without its leaf.
    HfsImageBuilder b;
    b.setSectorSize(sectorSize).setBlockSize(sectorSize);
    // A node is never smaller than a sector.
    const auto nodeSize = uint16_t(std::max(512u, sectorSize));
    b.setNodeSize(HfsTree::Catalog, nodeSize).setTreeShape(HfsTree::Catalog, {.depth = 3, .leafRecordLimit = 3, .indexRecordLimit = 4});
    b.setNodeSize(HfsTree::Extents, nodeSize);
    Id docs = b.addFolder(HfsImageBuilder::root, "Docs");
    Id deep = b.addFolder(docs, "Deep");
    b.addFile(HfsImageBuilder::root, "hello.txt", text("hi\n"));
    // A catalogue record holds eight extents of a fork, so eleven fragments spill over into the
    // extents tree. The damage to that tree's first leaf needs a record there.
    b.addFile(docs, "frag.bin", std::vector<uint8_t>(12 * sectorSize, 0x5A), {.dataFragments = 11});
    b.addFile(deep, "r.dat", text("data"), {.resource = text("resource")});
    // Sizes go from 1 to 501 bytes in steps of 100, so each file fits one 512-byte block without
    // filling it.
    for (int i = 0; i < 6; ++i)
        b.addFile(deep, "n" + std::to_string(i), std::vector<uint8_t>(size_t(i) * 100 + 1, uint8_t(i)));
    // No folder added here has the ID 9999, so the record has no parent in the tree.
    b.addFile(HfsImageBuilder::root, "orphan", text("lost"), {.parentID = 9999});
    return b;
}

} // namespace

int main(int argc, char** argv)
{
    // Each change is made to the builder before build() lays out the image. The first does nothing
    // and gives an intact volume; the last three change the kind or layout rather than break a
    // structure.
    const std::function<void(HfsImageBuilder&)> damages[] = {
        [](HfsImageBuilder&) {},
        [](HfsImageBuilder& b) { b.damage().breakLeafLink(HfsTree::Catalog, 1); },
        [](HfsImageBuilder& b) { b.damage().linkLeafBack(HfsTree::Catalog, 3, 1); },
        [](HfsImageBuilder& b) { b.damage().setRecordCount(HfsTree::Catalog, HfsNodeRef::leaf(0), 0xFFFF); },
        [](HfsImageBuilder& b) { b.damage().setRecordOffset(HfsTree::Catalog, HfsNodeRef::leaf(1), 1, 0xFFF0); },
        [](HfsImageBuilder& b) { b.damage().setKeyLength(HfsTree::Catalog, HfsNodeRef::leaf(2), 0, 0x7FFF); },
        [](HfsImageBuilder& b) { b.damage().setRecordCount(HfsTree::Catalog, HfsNodeRef::root(), 0); },
        [](HfsImageBuilder& b) { b.damage().setKeyLength(HfsTree::Extents, HfsNodeRef::leaf(0), 0, 0x7FFF); },
        [](HfsImageBuilder& b) { b.damage().destroyPrimaryHeader(); },
        [](HfsImageBuilder& b) { b.setKind(HfsKind::HfsX); },
        [](HfsImageBuilder& b) { b.enableWrapper(); },
        [](HfsImageBuilder& b) { b.setFileFragments(HfsTree::Catalog, 10); },
    };
    // fromSeed stays unset, so run() mutates whole seeds, control byte included: a volume built
    // with 512-byte sectors may be read with 4096-byte ones, or with a failed read.
    FuzzDriver driver;
    for (const auto& damage : damages) {
        // A new volume for each round, so that damages never add up.
        HfsImageBuilder b = volume();
        damage(b);
        // Control byte 0 means 512-byte sectors, as volume() builds by default, and no failed
        // read.
        std::vector<uint8_t> image = {0};
        std::vector<uint8_t> built;
        b.build(built);
        image.insert(image.end(), built.begin(), built.end());
        driver.seeds.push_back(std::move(image));
    }
    HfsImageBuilder large = volume(4096);
    // Bit 0 selects 4096-byte sectors and has to agree with the size given to volume(); otherwise
    // the scan would look for the headers at the wrong places.
    std::vector<uint8_t> image = {1};
    std::vector<uint8_t> built;
    large.build(built);
    image.insert(image.end(), built.begin(), built.end());
    driver.seeds.push_back(std::move(image));
    return driver.run(argc, argv);
}
