// The controller's side of the auto-recovery snapshot: the scan waits on its pause while the
// pair is written, the launcher is started after; a resume reads the pair and starts the
// search where it was; a pair that cannot be read is set aside and the user told.

#include "AppGlobals.h"
#include "AppTest.h"
#include "AutoRecoverySnapshot.h"
#include "NewDirStore.h"
#include "ScanTreeNodes.h"
#include "Sig.h"
#include "SigNode.h"
#include "SnapshotReader.h"
#include "Volume.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reads a whole file as raw bytes. A file that cannot be opened gives an empty vector, just as an
// empty file does, so the tests check existence separately.
std::vector<uint8_t> contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Holds a hand-made Volume with a tree root and one signature, enough for the controller to write
// a pair from without scanning a device. data() and info() name the two files of the pair.
class AutoRecovery : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        volume = std::make_shared<Volume>();
        volume->initWithDictionary(Dict::make({{"Path", "/dev/sdx"}, {"Size", Value::unsignedInteger(1 << 20)},
            {"Preferred Block Size", Value::integer(512)}, {"WhetherDiskDict", Value::boolean(true)}}));
        // The resume test looks for this 20 again, as startPos of the Volume read back from the
        // pair.
        volume->setRawSearchStart(20, 80);
        volume->resetSigArraysAndBtreesAndOthers();
        ScanTreeNodes::makeRoot(*volume);
        Sig jpg;
        jpg.setTypeOfFile(1);
        // The snapshot stores the extensions of the signatures, so this "jpg" is what the first
        // test expects to read back.
        jpg.setExtension("jpg");
        auto node = std::make_shared<SigNode>();
        node->setFileTypeSigNode(SigNode::kFileTypeNode);
        node->setSig(&jpg);
        volume->sigArray = Array::make({Value(node)});
    }
    void TearDown() override
    {
        // The resume test frees a second tree, that of the Volume read back; this one is the root
        // made in SetUp.
        if (volume->dirRoot)
            NewDirStore::freeNDir(volume->dirRoot);
        AppTest::TearDown();
    }
    std::string data() const { return binFile("KavroMediaAutoRecovery.dat"); }
    std::string info() const { return binFile("KavroMediaAutoRecoveryInfo.dat"); }
    std::shared_ptr<Volume> volume;
};

} // namespace

TEST_F(AutoRecovery, TheScanWaitsWhileThePairIsWrittenThenTheLauncherStarts)
{
    controller->selectedVolume = volume;
    controller->scanMode = 3;
    controller->rawSearchMode = 3;
    controller->mainScanStatus = "Searching for photos on Disk";
    // A link in the data file's place is replaced, never written through.
    std::string target = root.write("file-recovery/bin/elsewhere", {7});
    // The link's target holds the single byte 7, so a write that followed the link would show
    // there. symlink() fails when the name is taken, which also proves that no data file exists
    // yet.
    ASSERT_EQ(::symlink(target.c_str(), data().c_str()), 0);

    controller->rawScanStarted("");
    // Checked without pumping events first, so the pause has to be raised inside rawScanStarted
    // itself and not by work queued for later.
    EXPECT_TRUE(volume->pauseThread.load()) << "raised before the handshake returns";
    ASSERT_TRUE(pumpUntil([&] { return !volume->pauseThread.load() && launcherStarts == 1; }));
    // symlink_status looks at the entry itself. A plain status would follow the link and find a
    // regular file even if the link were still there.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data())));
    EXPECT_EQ(contents(target), std::vector<uint8_t>{7});
    EXPECT_EQ(contents(info()), std::vector<uint8_t>(8, 0)) << "the position file starts with the first unit";

    int fd = ::open(data().c_str(), O_RDONLY | O_CLOEXEC);
    // The file is read back through the reader a resume relies on, so writer and reader are
    // checked against each other. The descriptor is closed before the assertion, which may leave
    // the test early.
    SnapshotReader::Result read = SnapshotReader::read(fd);
    ::close(fd);
    ASSERT_TRUE(read.snapshot) << read.error;
    EXPECT_EQ(read.snapshot->state.mainScanStatus, "Searching for photos on Disk");
    EXPECT_EQ(read.snapshot->state.rawSearchMode, 3);
    EXPECT_EQ(read.snapshot->sigExtensions, std::vector<std::string>{"jpg"});
    EXPECT_TRUE(alerts.shown.empty());

    controller->rawScanCompleted();
    EXPECT_FALSE(fs::exists(fs::symlink_status(data())));
    EXPECT_FALSE(fs::exists(fs::symlink_status(info())));
}

TEST_F(AutoRecovery, APairThatCannotBeWrittenIsToldAndTheSearchGoesOn)
{
    controller->selectedVolume = volume;
    // This only adds a permission, so the refusal comes from the folder being writable by others
    // and not from missing access.
    fs::permissions(paths.executableFolder, fs::perms::others_write, fs::perm_options::add);
    controller->rawScanStarted("");
    // The same wait as after a successful write: the pause has to end and the launcher has to
    // start although there is no pair, or the scan would hang.
    ASSERT_TRUE(pumpUntil([&] { return !volume->pauseThread.load() && launcherStarts == 1; }));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, "!Error");
    EXPECT_EQ(alerts.shown[0].text, "Cannot create file at selected path");
    EXPECT_FALSE(fs::exists(data()));
}

TEST_F(AutoRecovery, AResumeStartsTheSearchWhereThePairLeftIt)
{
    // The position 987654321 is chosen to be recognised later among the options of the started
    // scan.
    AutoRecoverySnapshot::Scan scan{volume, {"Searching for photos on Disk", -1, 3, 3, -1, nullptr, nullptr},
        987654321, true};
    // Saved directly and not through the controller, so only the reading side is under test below.
    ASSERT_TRUE(AutoRecoverySnapshot::saveScanInfoAutoRecovery(paths, environment().requestRules, scan));
    autoStartAfterRawCrash = true;

    // The qualified name runs the base class's own method even where the controller's class
    // overrides it.
    controller->Kavro_Recovery_SoftwareAppDelegate::openScanInfoAutoRecoveryAndScanThread();
    ASSERT_TRUE(pumpUntil([&] { return !startedScans.empty(); }));
    const StartedScan& started = startedScans[0];
    ASSERT_TRUE(started.volume);
    EXPECT_EQ(started.volume->path, "/dev/sdx");
    EXPECT_FLOAT_EQ(started.volume->startPos, 20.0f) << "the stored Volume keeps its range";
    ASSERT_NE(started.volume->dirRoot, nullptr);
    EXPECT_EQ(controller->mainScanStatus, "Searching for photos on Disk");
    EXPECT_EQ(controller->scanMode, 3);
    const auto& options = started.options->items();
    // Needed before the index below: with fewer than two options, size() - 2 would wrap round to a
    // huge number.
    ASSERT_GE(options.size(), 2u);
    // The options end with the stored position and then "auto", hence the count from the back.
    EXPECT_EQ(options[options.size() - 2].number().uint64Value(), 987654321u);
    EXPECT_EQ(options.back().string(), "auto");
    EXPECT_TRUE(alerts.shown.empty());
    // The scan thread was only recorded: its tree goes with the test.
    NewDirStore::freeNDir(started.volume->dirRoot);
    // Clears the pointer to the tree just freed, so the Volume is not left holding it.
    started.volume->setDirRoot(nullptr);
}

TEST_F(AutoRecovery, APairThatCannotBeReadIsSetAsideAndTold)
{
    // The same six bytes are looked for under the .damaged name at the end, so setting aside has
    // to keep the contents.
    root.write("file-recovery/bin/KavroMediaAutoRecovery.dat", {0, 0, 0, 9, 1, 2});
    root.write("file-recovery/bin/KavroMediaAutoRecoveryInfo.dat", {0, 0, 0, 0, 0, 0, 0, 5});
    autoStartAfterRawCrash = true;
    controller->Kavro_Recovery_SoftwareAppDelegate::openScanInfoAutoRecoveryAndScanThread();
    ASSERT_TRUE(pumpUntil([&] { return !alerts.shown.empty(); }));
    EXPECT_EQ(alerts.shown[0].title, "!Error");
    EXPECT_TRUE(startedScans.empty());
    // The flag was raised above; a failed read has to lower it as well as start no scan.
    EXPECT_FALSE(autoStartAfterRawCrash);
    EXPECT_FALSE(fs::exists(data())) << "not asked about again at the next start";
    EXPECT_FALSE(fs::exists(info()));
    EXPECT_EQ(contents(data() + ".damaged"), (std::vector<uint8_t>{0, 0, 0, 9, 1, 2}));
    EXPECT_TRUE(fs::exists(info() + ".damaged"));
}
