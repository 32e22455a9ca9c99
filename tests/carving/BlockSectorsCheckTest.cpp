// The sector-by-sector walk of blocks of eight sectors through the frame: which sectors reach
// the catalogue method after the photo method, the jumps of both methods in whole blocks,
// blocks in use and known blocks passed over, and position records counted per sector.
#include "BlockSectorsCheck.h"
#include "CarvingRig.h"
#include "FileCheck.h"
#include "PhotoMethodCheck.h"
#include "SnapshotPair.h"
#include "ValidatorRegistry.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

constexpr uint32_t kPerBlock = 8;

// An MP3 validator that takes a sector beginning 0xAA, sized as told, asking for the jump.
class Mp3StandIn : public FileCheck {
public:
    Mp3StandIn(uint64_t size, ScanContext& context) : size_(size), context_(context) {}
    bool isFile(FileHeader header, uint64_t) override { return header[0] == 0xAA; }
    uint64_t fileSizeCalculation(FileHeader, uint64_t) override
    {
        context_.bSkipFileSize = true;
        return size_;
    }
    uint32_t firstByteOfHeader() const override { return ValidatorRegistry::find("Mp3FileCheck")->firstByteOfHeader; }
    std::string parentKey() override { return "mp3"; }

private:
    uint64_t size_;
    ScanContext& context_;
};

// The catalogue method's stand-in: records the sectors it is asked about and jumps as told.
class CatalogueStandIn : public RawSearchFrame::UnitTest {
public:
    RawSearchFrame::Step test(const RawSearchFrame::Unit& unit) override
    {
        asked.push_back(unit.sector);
        auto hit = hits.find(unit.sector);
        return {hit == hits.end() ? 1 : hit->second, true};
    }
    std::vector<uint64_t> asked;
    std::map<uint64_t, uint64_t> hits; // sector → sectors to jump over
};

class BlockSectorsCheckTest : public ::testing::Test {
protected:
    BlockSectorsCheckTest() : rig(std::vector<uint8_t>(kBlocks * kPerBlock * 512)) {}

    void mp3At(uint64_t sector) { rig.device().bytes(CarvingRig::kDisk)[sector * 512] = 0xAA; }
    // The sectors the catalogue method was asked about, in order.
    std::vector<uint64_t> walk(BlockSectorsCheck::Parts parts = {})
    {
        Volume& v = rig.volume();
        v.sigArray = selected({photoType("mp3")});
        const CarvingArea area{0, kPerBlock, kBlocks};
        SnapshotPair snapshot(rig.dataFile(), rig.positionFile());
        RawSearchFrame frame(v, area, "Searching lost files...", snapshot);
        frame.setCountedByTest(true);
        frame.setUp();
        PhotoMethodCheck photo(v, area, snapshot, [this](std::string_view, const std::string&, ScanContext& c) {
            return std::make_unique<Mp3StandIn>(mp3Size, c);
        });
        photo.prepare();
        parts.photo = &photo;
        parts.catalogue = &catalogue;
        BlockSectorsCheck check(v, area, frame, parts);
        frame.run(0, check);
        photo.finish();
        return catalogue.asked;
    }
    // Sector after followed by next among the asked ones.
    static bool askedNext(const std::vector<uint64_t>& asked, uint64_t after, uint64_t next)
    {
        auto at = std::find(asked.begin(), asked.end(), after);
        return at != asked.end() && at + 1 != asked.end() && at[1] == next;
    }

    static constexpr uint64_t kBlocks = 400;
    CarvingRig rig;
    uint64_t mp3Size = 0;
    CatalogueStandIn catalogue;
};

TEST_F(BlockSectorsCheckTest, EverySectorOfEveryBlockIsTestedInOrder)
{
    std::vector<uint64_t> asked = walk();
    ASSERT_EQ(asked.size(), kBlocks * kPerBlock);
    for (uint64_t s = 0; s < asked.size(); ++s)
        ASSERT_EQ(asked[s], s);
}

struct JumpCase {
    const char* name;
    uint64_t mp3Sector; // 0: none
    uint64_t mp3Size;
    uint64_t hitSector; // 0: none
    uint64_t hitSectors;
    uint64_t after;
    uint64_t next;
    friend void PrintTo(const JumpCase& c, std::ostream* os) { *os << c.name; }
};

class BlockJumps : public BlockSectorsCheckTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(BlockJumps, GoOnAtTheFirstSectorOfTheBlockTheyName)
{
    const JumpCase& c = GetParam();
    if (c.mp3Sector)
        mp3At(c.mp3Sector);
    mp3Size = c.mp3Size;
    if (c.hitSector)
        catalogue.hits[c.hitSector] = c.hitSectors;
    EXPECT_TRUE(askedNext(walk(), c.after, c.next));
}

// Blocks of 8 sectors of 512 bytes; a photo jump from the sector before the file's.
INSTANTIATE_TEST_SUITE_P(Walk, BlockJumps,
    ::testing::Values(
        // 79 sectors: 10 blocks from block 10, on at block 21.
        JumpCase{"Mp3InsideAWindow", 10 * 8 + 3, 40000, 0, 0, 10 * 8 + 2, 21 * 8},
        // Block 38 and three blocks: on at block 42, the next window's third.
        JumpCase{"Mp3PastTheWindow", 38 * 8 + 1, 3 * 8 * 512, 0, 0, 38 * 8, 42 * 8},
        JumpCase{"CatalogueTwoBlocks", 0, 0, 10 * 8 + 4, 20, 10 * 8 + 4, 12 * 8},
        JumpCase{"CatalogueUnderABlock", 0, 0, 5 * 8 + 2, 6, 5 * 8 + 2, 5 * 8 + 3},
        JumpCase{"CataloguePastTheWindow", 0, 0, 10 * 8, 45 * 8, 10 * 8, 55 * 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BlockSectorsCheckTest, BlocksInUseAndKnownBlocksAreNotTested)
{
    std::vector<uint64_t> windows;
    BlockSectorsCheck::Parts parts;
    parts.used = [&](uint64_t first, std::span<uint8_t, 40> flags) {
        windows.push_back(first);
        for (uint64_t i = 0; i < 40; ++i)
            flags[i] = first == 40 || first + i == 7 ? 1 : 0;
    };
    parts.known = [](uint64_t block) { return block == 90; };
    const std::vector<uint64_t> asked = walk(parts);
    std::set<uint64_t> blocks;
    for (uint64_t s : asked)
        blocks.insert(s / kPerBlock);
    EXPECT_EQ(asked.size(), (kBlocks - 40 - 2) * kPerBlock);
    EXPECT_FALSE(blocks.count(7) || blocks.count(40) || blocks.count(79) || blocks.count(90));
    EXPECT_TRUE(blocks.count(6) && blocks.count(8) && blocks.count(80) && blocks.count(91));
    EXPECT_EQ(windows.size(), kBlocks / 40) << "the flags once per window";
    // 2500 sectors counted, then the record of the block holding the next: the blocks in
    // use are not counted.
    EXPECT_EQ(rig.recordedPosition(), (2500 + 40 * 8 + 8 + 8) / 8);
}

} // namespace
