// The normal scan reads its volume through one held descriptor, closed however it ends,
// and finds what it finds when each read opens the device on its own.
#include "CatalogNodeSearch.h"
#include "CountedPosixDevice.h"
#include "DevicePolicy.h"
#include "HfsImageBuilder.h"
#include "HfsScanSupport.h"
#include "LoopDevice.h"
#include "NewDirStore.h"
#include "OpenDescriptors.h"
#include "RecordingController.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

// The fixture builds one HFS+ image for each test, and scan() then runs the header checks, node
// search and walk over it. The layout kept from the build supplies both the volume's size and the
// tree to expect. A test that wants the opens counted must create its counted device before it
// calls scan().
class HfsScanReadSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The volume here is a plain image file. TearDown turns the setting off again, since it
        // belongs to DevicePolicy and would outlive the test.
        DevicePolicy::setAcceptImageFiles(true);
        HfsImageBuilder b;
        b.setVolumeName("Held");
        for (int f = 0; f < 30; ++f) {
            auto folder = b.addFolder(HfsImageBuilder::root, "folder" + std::to_string(f));
            // Sizes run from 1 byte (i = 0) to 39 * 50 + 1 = 1951 bytes. The folder's number is
            // the seed, so files of the same name in different folders hold different bytes.
            for (int i = 0; i < 40; ++i)
                b.addFile(folder, "file" + std::to_string(i), testBytes(size_t(i) * 50 + 1, uint8_t(f)));
        }
        image = dir.file("volume.img");
        layout = b.build(image);
    }
    void TearDown() override { DevicePolicy::setAcceptImageFiles(false); }

    // A Volume of the device at path, scanned as the tree scan thread scans it, unless
    // stopped before the walk; the tree it found.
    ScannedTree scan(const std::string& path, bool stopBeforeTheWalk = false)
    {
        controller.listPaths({path});
        Volume v;
        v.initWithDictionary(Dict::make({{"Path", path}, {"Preferred Block Size", Value::integer(512)},
            {"Volume Name", "Held"}, {"Volume Size In Sectors", Value::unsignedInteger(layout.imageBytes / 512)},
            {"Volume Start", Value::unsignedInteger(0)}, {"Volume Scan Type", Value::integer(0)},
            {"Content", "Apple_HFS"}}));
        v.resetSigArraysAndBtreesAndOthers();
        EXPECT_TRUE(v.initializeVIB());
        EXPECT_EQ(v.checkCatalogAndExtentsFile(), HfsReadResult::Ok);
        CatalogNodeSearch(v).runSearches();
        // The stop is requested only after the node search, so it bears on the walk alone.
        v.setStopTreeThread(stopBeforeTheWalk);
        // The header checks and the node search come before this count, so whatever they open is
        // left out of walkOpens.
        int opensBefore = counted ? counted->opens() : 0;
        v.makeTree();
        walkOpens = counted ? counted->opens() - opensBefore : -1;
        // The Volume is still alive here, so a closed descriptor is owed to makeTree and not to
        // the Volume's destruction.
        EXPECT_EQ(OpenDescriptors::on(path), 0) << "the walk closed what it opened";
        // The nodes are copied into plain values before they are freed. Clearing dirRoot keeps the
        // Volume from holding a pointer to freed nodes.
        ScannedTree tree = scannedTree(v.dirRoot);
        NewDirStore::freeNDir(v.dirRoot);
        v.dirRoot = nullptr;
        return tree;
    }

    TempDir dir;
    RecordingController controller;
    std::string image;
    HfsImageLayout layout;
    std::unique_ptr<CountedPosixDevice> counted;
    // Stays -1 when a scan ran without a counted device, which keeps "not counted" apart from
    // "opened nothing".
    int walkOpens = -1;
};

TEST_F(HfsScanReadSessionTest, TheWalkOpensTheVolumeOnceAndFindsWhatItFindsWithoutThat)
{
    counted = std::make_unique<CountedPosixDevice>(CountedPosixDevice::ReopenEachRead);
    ScannedTree reopened = scan(image);
    EXPECT_GT(walkOpens, 30) << "without its session each read of the walk opens the volume";
    // Without this reset the assignment below would construct the second device before it
    // destroyed the first.
    counted.reset(); // one backend at a time
    counted = std::make_unique<CountedPosixDevice>(CountedPosixDevice::Hold);
    ScannedTree held = scan(image);
    EXPECT_EQ(walkOpens, 1);
    EXPECT_EQ(held, reopened);
    EXPECT_EQ(held, expectedTree(layout));
    EXPECT_TRUE(controller.alerts().empty());
}

TEST_F(HfsScanReadSessionTest, AStoppedWalkClosesItsDescriptorToo)
{
    counted = std::make_unique<CountedPosixDevice>();
    EXPECT_TRUE(scan(image, true).empty());
    // One open shows that the walk got as far as opening the volume, so the descriptor check in
    // scan() had something to test.
    EXPECT_EQ(walkOpens, 1);
}

TEST_F(HfsScanReadSessionTest, OnALoopDeviceTheTreeIsTheImageFilesTree)
{
    if (std::string why = LoopDevice::whyUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    LoopDevice loop(image, LoopDevice::DirectIo);
    if (loop.device().empty())
        GTEST_SKIP() << "no loop device could be attached: " << loop.error();
    counted = std::make_unique<CountedPosixDevice>();
    EXPECT_EQ(scan(loop.device()), expectedTree(layout));
    EXPECT_EQ(walkOpens, 1);
    EXPECT_TRUE(controller.alerts().empty());
}

} // namespace
