// The photo method's check of a unit with stand-ins for the 39 validators: whom it asks and
// in which order, the selection, sizing, the X3F kind, the RAW-JPG report, the jump over a
// skipped file, the type folders and what reaches the snapshot.
#include "CarvingRawSearch.h"
#include "CarvingRig.h"
#include "FileCheck.h"
#include "NewDirStore.h"
#include "PhotoMethodCheck.h"
#include "PhotoTypeFolders.h"
#include "ScanContext.h"
#include "SnapshotPair.h"
#include "Utf16.h"
#include "ValidatorRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// What the stand-in of one class does.
struct Behaviour {
    // Left empty, it refuses every header, the same answer as for a class with no entry in the
    // map. A test therefore sets up just the classes that should say yes.
    std::function<bool(FileHeader)> accepts;
    uint64_t size = 0;
    bool skip = false;
    // An embedded JPEG reported with the size: (sectors past the file's, size, offset).
    std::optional<std::tuple<uint64_t, uint64_t, uint32_t>> preview;
};

struct World {
    // The transparent comparator lets find take the registry's class name as it is, with no
    // std::string built for the lookup.
    std::map<std::string, Behaviour, std::less<>> behaviours;
    // Entries stand in the order of the calls, and refusals are recorded as well as acceptances.
    // That is what lets the tests read off how far down the list a unit went.
    std::vector<std::pair<std::string, uint64_t>> asked; // class, sector
    std::vector<std::string> askedAt(uint64_t sector) const
    {
        std::vector<std::string> out;
        for (const auto& [name, s] : asked)
            if (s == sector)
                out.push_back(name);
        return out;
    }
};

class StandIn : public FileCheck {
public:
    // className must be one the registry holds, since its entry is bound by reference here. First
    // byte and parent key come from that real entry, so the order of asking and the point where it
    // stops follow the registry while only the answers are scripted.
    StandIn(std::string_view className, World& world, ScanContext& context)
        : entry_(*ValidatorRegistry::find(className)), world_(world), context_(context)
    {
    }
    bool isFile(FileHeader header, uint64_t sector) override
    {
        world_.asked.emplace_back(std::string(entry_.className), sector);
        auto b = world_.behaviours.find(entry_.className);
        return b != world_.behaviours.end() && b->second.accepts && b->second.accepts(header);
    }
    // Meant to follow a yes from isFile: at() throws for a class without a behaviour, and such a
    // class can't have said yes.
    uint64_t fileSizeCalculation(FileHeader, uint64_t sector) override
    {
        const Behaviour& b = world_.behaviours.at(std::string(entry_.className));
        // Written on each sizing, so a behaviour without skip also clears a request left by an
        // earlier file. The embedded JPEG's flag below is only ever raised here, not lowered.
        context_.bSkipFileSize = b.skip;
        if (b.preview) {
            auto [after, size, offset] = *b.preview;
            context_.bRawJpgFileFound = true;
            // The JPEG's place is relative to the file's own sector: a file at 20 with a distance
            // of 2 reports sector 22.
            context_.u64RawJpgFileSectorNumber = sector + after;
            context_.u64RawJpgFileSize = size;
            context_.uExtraBytesOfJpgFileOffset = offset;
        }
        return b.size;
    }
    uint32_t firstByteOfHeader() const override { return entry_.firstByteOfHeader; }
    std::string parentKey() override { return std::string(entry_.parentKey); }

private:
    const ValidatorRegistry::Entry& entry_;
    World& world_;
    ScanContext& context_;
};

// The extensions that select every row.
ArrayRef everyPhotoType()
{
    auto a = Array::make();
    for (const char* ext : {"mpg", "mrw", "amr", "ra", "rm", "psd", "bmp", "raf", "x3f", "aif", "gif", "mp3", "arw",
             "sr2", "kdc", "k25", "dcr", "pef", "dng", "cr2", "nef", "tif", "orf", "3fr", "crw", "mid", "avi", "wav",
             "png", "jpg", "mov", "mp4", "m4a", "m4b", "m4v", "3gp", "3g2"})
        a->addObject(Value(photoType(ext)));
    // Two rows share the extension raw and are told apart by the software's name. With the 37
    // extensions above they make the 39 validators that the Asking tests count.
    a->addObject(Value(photoType("raw", "Panasonic RAW")));
    a->addObject(Value(photoType("raw", "Leica RAW")));
    return a;
}

std::function<bool(FileHeader)> firstByte(uint8_t b)
{
    return [b](FileHeader h) { return h[0] == b; };
}

class PhotoMethodCheckTest : public ::testing::Test {
protected:
    PhotoMethodCheckTest() : rig(std::vector<uint8_t>(200 * 512)), snapshot(rig.dataFile(), rig.positionFile()) {}

    // The maker captures the fixture and hands out references to its world, so a check made with
    // it must not outlive the test.
    PhotoMethodCheck::Maker maker()
    {
        return [this](std::string_view name, const std::string&, ScanContext& context) {
            return std::make_unique<StandIn>(name, world, context);
        };
    }
    CarvingArea area() { return {0, 1, rig.volume().totalBlocks}; }
    std::unique_ptr<PhotoMethodCheck> prepared(ArrayRef selection, PhotoMethodCheck::X3fKind kind = {})
    {
        // prepare reads the selection from the volume, so it has to be in place before that call.
        // The flags, validators and type folders that the tests look at exist only afterwards.
        rig.volume().sigArray = selection;
        auto check = std::make_unique<PhotoMethodCheck>(rig.volume(), area(), snapshot, maker(), std::move(kind));
        check->prepare();
        return check;
    }
    // Tests sector with its first bytes.
    RawSearchFrame::Step testAt(PhotoMethodCheck& check, uint64_t sector, std::vector<uint8_t> first)
    {
        // The header is written into the device's own bytes and the window passed on is a view of
        // them, so both show the same data. What earlier calls wrote stays on the disk.
        auto& disk = rig.device().bytes(CarvingRig::kDisk);
        std::copy(first.begin(), first.end(), disk.begin() + long(sector * 512));
        return check.test({sector, uint32_t(sector % 40), sector,
            std::span<const uint8_t>(disk).subspan(size_t(sector * 512), 40 * 512)});
    }
    std::string nameOf(const NewDir* n) const { return Utf16::toUtf8(NewDirStore::fileNameView(n)); }

    // Declaration order matters: the snapshot is built from the rig's two files, so the rig must
    // be constructed before it and destroyed after it.
    World world;
    CarvingRig rig;
    SnapshotPair snapshot;
};

struct AskCase {
    const char* name;
    std::vector<uint8_t> header;
    // The validators are asked in a fixed order, so the last name together with the count pins
    // down where the walk stopped.
    std::string lastAsked;
    size_t count;
    friend void PrintTo(const AskCase& c, std::ostream* os) { *os << c.name; }
};

class Asking : public PhotoMethodCheckTest, public ::testing::WithParamInterface<AskCase> {};

TEST_P(Asking, GoesOnWhileTheFirstByteReachesTheValidatorsOrAnIsoBoxMayBegin)
{
    // No behaviours are set, so each validator refuses and the walk can end only by the first-byte
    // rule or at the end of the list.
    auto check = prepared(everyPhotoType());
    ASSERT_EQ(check->validators(), 39u);
    testAt(*check, 5, GetParam().header);
    auto asked = world.askedAt(5);
    ASSERT_EQ(asked.size(), GetParam().count);
    EXPECT_EQ(asked.back(), GetParam().lastAsked);
    EXPECT_EQ(asked.front(), "MpgFileCheck");
}

// A walk stops once it has asked a validator whose first byte lies above the header's. For 0x49
// that is the MIDI one, 28th in the list, beginning with 'M' (0x4D). A letter such as 'm' in the
// fifth byte, where an ISO box type begins after its 4-byte size, carries the walk on through all
// 39.
INSTANTIATE_TEST_SUITE_P(Rows, Asking,
    ::testing::Values(AskCase{"TiffOrderAsksTheFamilyAndTheNextAbove", {0x49, 0x49, 0x2A, 0, 'a'}, "MidFileCheck", 28},
        AskCase{"ABoxLetterGoesOnToTheIsoMediaLast", {0x49, 0x49, 0x2A, 0, 'm'}, "ThreeGTwoFileCheck", 39},
        AskCase{"ALowFirstByteStopsEarly", {0x01, 0, 0, 0, 'a'}, "AmrFileCheck", 3},
        AskCase{"TheHighestFirstByteAsksEveryone", {0xFF, 0xD8, 0xFF, 0xE0, 'a'}, "ThreeGTwoFileCheck", 39}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhotoMethodCheckTest, WithoutIsoMediaAByteBelowTheFirstValidatorsStopsThere)
{
    // With no ISO media type selected, the 'm' in the fifth byte must not prolong the walk. 0x10
    // is below 'B' (0x42), so the BMP validator is the last one asked, while 0x50 is above it and
    // reaches JPEG. The selection names jpg first, yet BMP is asked first: the selection's order
    // doesn't count.
    auto check = prepared(selected({photoType("jpg"), photoType("bmp")}));
    testAt(*check, 5, {0x10, 0, 0, 0, 'm'});
    EXPECT_EQ(world.askedAt(5), (std::vector<std::string>{"BmpFileCheck"}));
    testAt(*check, 6, {0x50, 0, 0, 0, 'm'});
    EXPECT_EQ(world.askedAt(6), (std::vector<std::string>{"BmpFileCheck", "JpgFileCheck"}));
}

TEST_F(PhotoMethodCheckTest, TheFirstYesSizesTheFileAndNoLaterValidatorIsAsked)
{
    world.behaviours["GifFileCheck"] = {firstByte('G'), 3000};
    // This one would accept any header, so its absence from the asked list shows that the walk
    // ended at the GIF validator's yes.
    world.behaviours["JpgFileCheck"] = {[](FileHeader) { return true; }, 9999};
    auto check = prepared(selected({photoType("jpg"), photoType("gif"), photoType("bmp")}));
    testAt(*check, 7, {'G', 'I', 'F'});
    EXPECT_EQ(world.askedAt(7), (std::vector<std::string>{"BmpFileCheck", "GifFileCheck"}));
    Volume& v = rig.volume();
    ASSERT_NE(v.dirGif, nullptr);
    EXPECT_EQ(rig.childNames(v.dirGif), (std::vector<std::string>{"file1.gif"}));
    const NewDir* file = rig.child("file1.gif", v.dirGif);
    EXPECT_EQ(file->fileSize, 3000u);
    EXPECT_EQ(file->dataExtList->startBlock, 7u);
    // 3000 bytes fill five sectors of 512 and part of a sixth, and the extent is rounded up to
    // whole sectors.
    EXPECT_EQ(file->dataExtList->blockCount, 6u);
    EXPECT_EQ(file->sectorsPerBlock, 1u);
    EXPECT_EQ(file->deleted, 1);
    EXPECT_EQ(v.fileCount, 1u);
    EXPECT_EQ(v.folderCount, 1u);
    // The folder is counted as an entry along with its first file.
    EXPECT_EQ(v.entryCount, 2u);
    EXPECT_EQ(v.dataSize, 3000u);
    EXPECT_EQ(v.dirFirstSigFound, v.dirGif);
    // childrenCount takes in what lies deeper: the folder and the file inside it, though only the
    // folder is attached to Root directly.
    EXPECT_EQ(v.dirRoot->childrenCount, 2u);
    EXPECT_EQ(v.dirRoot->fileSize, 3000u);
}

TEST_F(PhotoMethodCheckTest, AYesWithALengthOfZeroMakesNoNode)
{
    world.behaviours["BmpFileCheck"] = {firstByte('B'), 0};
    auto check = prepared(selected({photoType("bmp")}));
    // The search moves on by a single unit, and the type's folder stays out of the entry count
    // because it has received no file.
    EXPECT_EQ(testAt(*check, 3, {'B', 'M'}).units, 1u);
    EXPECT_EQ(rig.volume().dirBmp->childrenArrayCount, 0u);
    EXPECT_EQ(rig.volume().entryCount, 0u);
}

TEST_F(PhotoMethodCheckTest, SelectsByExactExtensionAndRawBySoftware)
{
    // Two of these select a validator: png, and raw with software that names Leica, even with a
    // model after it. The capitals of JPG don't match, srf sets no flag, and raw from Sony belongs
    // to neither of the two raw rows.
    auto check =
        prepared(selected({photoType("srf"), photoType("JPG"), photoType("raw", "Leica M9"), photoType("raw", "Sony"),
            photoType("png"), catalogueType("pdf", 0, 4, 0x25504446), catalogueType("zip", 0, 4, 0x504B0304)}));
    Volume& v = rig.volume();
    EXPECT_EQ(check->validators(), 2u);
    EXPECT_TRUE(v.leicaFileSelectionFlag);
    EXPECT_TRUE(v.pngFileSelectionFlag);
    EXPECT_FALSE(v.jpgFileSelectionFlag);
    EXPECT_FALSE(v.srfFileSelectionFlag);
    EXPECT_FALSE(v.rawPanasonicFileSelectionFlag);
    // Only the signatures the validators do not test are grouped.
    ASSERT_EQ(v.btreeSigArray->count(), 1u);
    // pdf and zip both have a four-byte header, so they share the one group, keyed by that length.
    EXPECT_EQ(v.btreeSigArray->items()[0].dict()->int64ForKey("Signature Header Length"), 4);
}

TEST_F(PhotoMethodCheckTest, AnX3fFileTakesTheKindItsValidatorReports)
{
    world.behaviours["X3fFileCheck"] = {firstByte('F'), 5000};
    // The reported kind, given with its dot, replaces the file's extension only. The file still
    // goes into the folder of its validator.
    auto check = prepared(selected({photoType("x3f")}), [](const FileCheck&) { return std::string(".tif"); });
    testAt(*check, 10, {'F', 'O', 'V', 'b'});
    EXPECT_EQ(rig.childNames(rig.volume().dirX3f), (std::vector<std::string>{"file1.tif"}));
    EXPECT_EQ(rig.childNames(), (std::vector<std::string>{"X3F Files"}));
}

TEST_F(PhotoMethodCheckTest, AnEmbeddedJpegOfMoreThan1024BytesGetsItsOwnNode)
{
    world.behaviours["ArwFileCheck"] = {firstByte('I'), 40000, false, std::tuple(uint64_t(2), uint64_t(20000), 300u)};
    auto check = prepared(selected({photoType("arw")}));
    testAt(*check, 20, {'I', 'I', 0x2A, 0});
    Volume& v = rig.volume();
    ASSERT_NE(v.dirRawJpg, nullptr);
    EXPECT_EQ(rig.childNames(), (std::vector<std::string>{"ARW Files", "RAW Jpg Files"}));
    const NewDir* jpeg = rig.child("file - Raw Jpg1.jpg", v.dirRawJpg);
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->dataExtList->startBlock, 22u);
    // 20000 bytes need 39 sectors and a bit, hence 40.
    EXPECT_EQ(jpeg->dataExtList->blockCount, 40u);
    EXPECT_EQ(jpeg->extraBytesToMove, 300u);
    EXPECT_EQ(v.dirRoot->fileSize, 40000u) << "the preview's size is not Root's";
    EXPECT_EQ(v.fileCount, 1u) << "nor one of the counters' files";

    // The limit itself is excluded: at exactly 1024 bytes the ARW file gets its node but the
    // preview gets none.
    world.behaviours["ArwFileCheck"].preview = std::tuple(uint64_t(2), uint64_t(1024), 0u);
    testAt(*check, 120, {'I', 'I', 0x2A, 0});
    EXPECT_EQ(v.dirRawJpg->childrenArrayCount, 1u);
    EXPECT_EQ(v.dirArw->childrenArrayCount, 2u);
}

TEST_F(PhotoMethodCheckTest, ASkipRequestJumpsToTheUnitAfterTheFile)
{
    world.behaviours["Mp3FileCheck"] = {firstByte('I'), 10 * 512, true};
    world.behaviours["MpgFileCheck"] = {firstByte(0), 0, true};
    auto check = prepared(selected({photoType("mp3"), photoType("mpg")}));
    // 5120 bytes are exactly ten sectors. One byte more, as below, takes part of an eleventh, and
    // the jump must clear that one too.
    EXPECT_EQ(testAt(*check, 30, {'I', 'D', '3'}).units, 10u);
    world.behaviours["Mp3FileCheck"].size = 10 * 512 + 1;
    EXPECT_EQ(testAt(*check, 60, {'I', 'D', '3'}).units, 11u);
    // A skip request with a length of 0 passes over nothing.
    EXPECT_EQ(testAt(*check, 90, {0, 0, 1, 0xBA}).units, 1u);
}

TEST_F(PhotoMethodCheckTest, AFileIsCutAtTheAreasEnd)
{
    world.behaviours["PngFileCheck"] = {firstByte(0x89), 5000};
    auto check = prepared(selected({photoType("png")}));
    // The volume has 200 sectors, so two remain from 198 on. The size is cut to 1024 bytes, and
    // the volume's total takes the cut size, not the 5000 reported.
    testAt(*check, 198, {0x89, 'P', 'N', 'G'});
    const NewDir* file = rig.child("file1.png", rig.volume().dirPng);
    EXPECT_EQ(file->fileSize, 2u * 512);
    EXPECT_EQ(file->dataExtList->blockCount, 2u);
    EXPECT_EQ(rig.volume().dataSize, 2u * 512);
}

TEST_F(PhotoMethodCheckTest, TypeFoldersTakeConsecutiveIdentifiersInTheListsOrder)
{
    const std::vector<std::pair<std::string, std::string>> folders = {{"MPG Files", "mpg"}, {"MRW Files", "mrw"},
        {"AMR Files", "amr"}, {"RA Files", "ra"}, {"RM Files", "rm"}, {"PSD Files", "psd"}, {"BMP Files", "bmp"},
        {"RAF Files", "raf"}, {"X3F Files", "x3f"}, {"AIFF Files", "aiff"}, {"GIF Files", "gif"}, {"MP3 Files", "mp3"},
        {"ARW Files", "arw"}, {"SR2 Files", "sr2"}, {"Kodak KDC Files", "kdc"}, {"Kodak K25 Files", "k25"},
        {"Kodak DCR Files", "dcr"}, {"PEF Files", "pef"}, {"DNG Files", "dng"}, {"CR2 Files", "cr2"},
        {"NEF Files", "nef"}, {"TIFF Files", "tiff"}, {"ORF Files", "orf"}, {"Panasonic Files", "raw"},
        {"Leica Files", "raw"}, {"Hasselblad Files", "3fr"}, {"CRW Files", "crw"}, {"RAW Jpg Files", ""},
        {"MID Files", "mid"}, {"AVI Files", "avi"}, {"WAV Files", "wav"}, {"PNG Files", "png"}, {"JPG Files", "jpg"},
        {"MOV Files", "mov"}, {"MP4 Files", "mp4"}, {"M4A Files", "m4a"}, {"M4B Files", "m4b"}, {"M4V Files", "m4v"},
        {"3GP Files", "3gp"}, {"3G2 Files", "3g2"}};
    Volume& v = rig.volume();
    // Taken before prepare, which gives out identifiers from here on: folder i of the list must
    // get firstID + i.
    const uint32_t firstID = v.maxFileID;
    auto check = prepared(everyPhotoType());
    std::vector<const NewDir*> made;
    for (const auto& row : PhotoTypeFolders::rows()) {
        // The folder of embedded JPEGs has no validator and so no row. It is slipped in after CRW,
        // where its identifier falls, which makes 40 folders for 39 rows.
        made.push_back(v.*row.folder);
        if (row.className == "CrwFileCheck")
            made.push_back(v.dirRawJpg);
    }
    ASSERT_EQ(made.size(), folders.size());
    for (size_t i = 0; i < made.size(); ++i) {
        ASSERT_NE(made[i], nullptr) << folders[i].first;
        EXPECT_EQ(nameOf(made[i]), folders[i].first);
        EXPECT_EQ(Utf16::toUtf8(NewDirStore::extensionView(made[i])), folders[i].second);
        EXPECT_EQ(made[i]->fileID, firstID + i);
        EXPECT_EQ(made[i]->parentID, 2u);
        EXPECT_EQ(Utf16::toUtf8(NewDirStore::pathNameView(made[i])), "/Root");
    }
    EXPECT_EQ(v.dirRoot->childrenArrayCount, 0u) << "a folder joins Root with its first file";
    // Panasonic and Leica files share an extension but not a folder or its numbering.
    world.behaviours["RawPanasonicFileCheck"] = {firstByte('I'), 600};
    testAt(*check, 40, {'I', 'I', 0x55, 0});
    // Panasonic comes before Leica and both behaviours accept 'I', so the first must go or Leica
    // would never be asked.
    world.behaviours.erase("RawPanasonicFileCheck");
    world.behaviours["LeicaFileCheck"] = {firstByte('I'), 600};
    testAt(*check, 41, {'I', 'I', 0x55, 0});
    EXPECT_EQ(rig.childNames(), (std::vector<std::string>{"Panasonic Files", "Leica Files"}));
    EXPECT_EQ(rig.childNames(v.dirLeica), (std::vector<std::string>{"file1.raw"}));
    // Frees the folders left empty and nulls their pointers in the volume. The copies kept in made
    // must not be followed after this.
    check->finish();
    EXPECT_EQ(v.dirJpg, nullptr) << "folders that received nothing are freed";
    EXPECT_NE(v.dirLeica, nullptr);
}

TEST_F(PhotoMethodCheckTest, TheSnapshotGetsAFoldersRecordJustBeforeItsFirstFile)
{
    world.behaviours["JpgFileCheck"] = {firstByte(0xFF), 2000};
    world.behaviours["PngFileCheck"] = {firstByte(0x89), 700};
    auto check = prepared(selected({photoType("jpg"), photoType("png")}));
    testAt(*check, 10, {0xFF, 0xD8});
    testAt(*check, 20, {0x89, 'P'});
    testAt(*check, 30, {0xFF, 0xD8});
    std::vector<ReadRecord> records = rig.records();
    std::vector<std::string> names;
    for (const auto& r : records)
        names.push_back(r.name);
    // A folder's record is written once: file2.jpg follows without a second one, although the PNG
    // folder came in between.
    EXPECT_EQ(names, (std::vector<std::string>{"JPG Files", "file1.jpg", "PNG Files", "file1.png", "file2.jpg"}));
    Volume& v = rig.volume();
    EXPECT_EQ(records[0].parentDirAddress, reinterpret_cast<uintptr_t>(v.dirRoot));
    // Records are linked by the nodes' addresses in memory, so a file's parent address must equal
    // the address stored in its folder's record.
    EXPECT_EQ(records[1].parentDirAddress, records[0].dirAddress);
    EXPECT_EQ(records[4].parentDirAddress, records[0].dirAddress);
    EXPECT_EQ(records[1].extents, (std::vector<std::pair<uint32_t, uint32_t>>{{10, 4}}));
    EXPECT_EQ(records[4].fileSize, 2000u);
}

TEST_F(PhotoMethodCheckTest, AResumedRunFindsItsFoldersUnderRootAndNumbersOn)
{
    Volume& v = rig.volume();
    auto* restored = new NewDir{};
    restored->fileType = kNewDirFolder;
    // Numbering goes on from this count and not from the nodes attached: only one child is added
    // below, yet the next file is file5.
    restored->childrenCount = 4;
    NewDirStore::setFileName(std::string_view("JPG Files"), restored);
    NewDirStore::addChild(restored, v.dirRoot);
    // Must be set, with the folder already under Root, before prepare runs: that is when the
    // folder is found and taken over instead of a new one being made.
    v.autoCrashRecovery = true;
    world.behaviours["JpgFileCheck"] = {firstByte(0xFF), 2000};
    auto check = prepared(selected({photoType("jpg"), photoType("png")}));
    EXPECT_EQ(v.dirJpg, restored);
    EXPECT_EQ(Utf16::toUtf8(NewDirStore::extensionView(restored)), "jpg");
    auto* toNumberFrom = new NewDir{};
    NewDirStore::addChild(toNumberFrom, restored); // the restored files
    testAt(*check, 50, {0xFF, 0xD8});
    EXPECT_NE(rig.child("file5.jpg", restored), nullptr);
    ASSERT_EQ(rig.records().size(), 1u) << "the folder's record is in the snapshot already";
    EXPECT_EQ(rig.records()[0].name, "file5.jpg");
    EXPECT_NE(v.dirPng, nullptr) << "a folder the snapshot lacked is made afresh";
}

TEST_F(PhotoMethodCheckTest, FilesPastTheFirst2To32SectorsAreListedButLeftOutOfTheSnapshot)
{
    world.behaviours["JpgFileCheck"] = {firstByte(0xFF), 2000};
    // Made by hand because the area must reach beyond the rig's small disk. The selection may
    // follow the constructor, as long as it precedes prepare.
    auto check =
        std::make_unique<PhotoMethodCheck>(rig.volume(), CarvingArea{0, 1, uint64_t(1) << 33}, snapshot, maker());
    rig.volume().sigArray = selected({photoType("jpg")});
    check->prepare();
    // Needs more than 32 bits: cut to 32 it would turn into sector 5, a wrong but plausible place.
    // The node keeps the full number.
    const uint64_t far = (uint64_t(1) << 32) + 5;
    std::vector<uint8_t> sector(40 * 512, 0);
    sector[0] = 0xFF;
    // The bytes are handed over directly, since testAt would have to write them to a sector the
    // device doesn't have.
    check->test({far, 0, far, sector});
    const NewDir* file = rig.child("file1.jpg", rig.volume().dirJpg);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->dataExtList->startBlock, far);
    EXPECT_EQ(snapshot.leftOut(), 1u);
    std::vector<ReadRecord> records = rig.records();
    // The folder's record is written all the same, so a snapshot can hold a folder whose files
    // were left out.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, "JPG Files");
}

} // namespace
