// The hit handling of the catalogue method: the check by code and the MP3 word test, the
// file's length, the nodes a hit makes, and the graphics of an RTFD text.
#include "CatalogueHits.h"
#include "CatalogueValidatorRig.h"
#include "ExternalTool.h"
#include "NewDirStore.h"
#include "PictureSizes.h"
#include "Sig.h"
#include "SnapshotPair.h"
#include "StillImageFiles.h"
#include "TempDir.h"
#include "Utf16.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint64_t kAreaSectors = 4096; // 2 MiB of 512-byte sectors
// Not zero, so that a sector of the partition and the same sector of the device have different
// numbers.
constexpr uint64_t kVolumeStart = 64;
constexpr uint64_t kMiB = 1048576;

// Both maximum sizes count MiB, so 1 gives a file of 1048576 bytes. They matter when the check
// finds no usable size, and a user size then goes before the default one.
std::shared_ptr<Sig> sigOf(uint32_t code, const std::string& extension, uint32_t defaultSize = 0,
    uint64_t userSize = 0)
{
    auto sig = std::make_shared<Sig>();
    sig->setTypeOfFile(code);
    sig->setExtension(extension);
    sig->setDefaultSize(defaultSize);
    sig->setUserSize(userSize);
    return sig;
}

// A picture made by ImageMagick from a blank canvas; empty when it is not installed.
Bytes magick(const TempDir& dir, std::vector<std::string> options, const std::string& out)
{
    // Each call with the same folder writes over this file, so the bytes are read into memory
    // before returning and two pictures can be made one after the other.
    std::string path = dir.file("picture");
    std::vector<std::string> argv{"convert"};
    argv.insert(argv.end(), options.begin(), options.end());
    // The format goes in front of the path because the file name has no extension from which
    // ImageMagick could tell it.
    argv.push_back(out + ":" + path);
    if (!ExternalTool::run(argv).ok())
        return {};
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// A partition of 2 MiB at device sector 64 with the hit handling over it.
struct HitsRig {
    // An empty probe leaves the measuring of pictures to CatalogueHits itself. Tests that must not
    // depend on real pictures pass one of their own.
    explicit HitsRig(CatalogueHits::PictureProbe probe = {})
        : hits(disk.volume(), disk.validation(), snapshot, std::move(probe))
    {
    }
    Volume& volume() { return disk.volume(); }
    NewDir* root() { return disk.volume().dirRoot; }
    // The direct child of folder (Root when null) named name.
    NewDir* child(const std::string& name, NewDir* folder = nullptr)
    {
        // The comparison is exact, case included, so "JPG files" and "jpg files" are two folders.
        // As null means Root, a nested lookup whose inner folder is missing searches Root; tests
        // that need the folder itself assert it first.
        for (NewDir* c : NewDirStore::children(folder ? folder : root()))
            if (NewDirStore::fileNameView(c) == Utf16::fromUtf8(name))
                return c;
        return nullptr;
    }
    std::vector<std::string> names(NewDir* folder = nullptr)
    {
        std::vector<std::string> out;
        for (NewDir* c : NewDirStore::children(folder ? folder : root()))
            out.push_back(Utf16::toUtf8(NewDirStore::fileNameView(c)));
        return out;
    }
    // Checks sig at sector as the loop does, and adds it when it is accepted.
    bool hit(Sig& sig, uint64_t sector, uint16_t word = 0)
    {
        // A new flag for each call makes every hit the first MP3 look of its sector.
        bool mp3 = false;
        // Tests use one Sig for several hits, and a code without a check leaves these three as
        // they are. Without the clearing, the size found for an earlier file would be taken for
        // the next one.
        sig.setFoundSize(0);
        sig.setSkipSize(0);
        sig.setSkipFileSize(false);
        if (!hits.runCheckForSig(sig, word, mp3, sector))
            return false;
        hits.addHit(sector, sig);
        return true;
    }

    // Members are built in the order of declaration, and hits is made from the volume, the
    // validation and the snapshot. The snapshot in turn needs dir for its two files, so hits has
    // to stay last.
    CatalogueValidatorRig disk{512, kAreaSectors, kVolumeStart};
    TempDir dir;
    SnapshotPair snapshot{dir.write("data", {}), dir.write("position", {})};
    CatalogueHits hits;
};

// A hit of a code at sector 10 (or at), the file planted there, and what it must become.
struct CheckCase {
    const char* name;
    uint32_t code;
    std::function<Bytes()> file;
    uint32_t defaultSize = 0;
    uint64_t userSize = 0;
    // The file's length; kPlanted for the planted file's own.
    uint64_t size = 0;
    bool skip = false;
    uint64_t at = 10;
};
// The largest number serves as the mark because 0 is itself an expected size, that of a hit with
// neither a found nor a maximum size.
constexpr uint64_t kPlanted = UINT64_MAX;

void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

// Writes the size over bytes 2 to 5 of the header, lowest byte first, and leaves the small bitmap
// as it is. The area's 2097152 bytes, 0x200000, become 00 00 20 00.
Bytes bmpClaiming(uint32_t size)
{
    Bytes b = StillImageFiles::bmp(8, 8);
    for (int i = 0; i < 4; ++i)
        b[size_t(2 + i)] = uint8_t(size >> (8 * i));
    return b;
}

class CheckByCode : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckByCode, AcceptsAndSizesTheFile)
{
    const CheckCase& c = GetParam();
    HitsRig rig;
    Bytes file = c.file ? c.file() : Bytes{};
    rig.disk.put(c.at, file);
    auto sig = sigOf(c.code, "ext", c.defaultSize, c.userSize);
    ASSERT_TRUE(rig.hit(*sig, c.at));
    const uint64_t size = c.size == kPlanted ? file.size() : c.size;
    EXPECT_EQ(sig->skipFileSize(), c.skip);
    // The jump rounds down while the extent rounds up. A JPEG of 20000 bytes jumps 39 sectors but
    // has an extent of 40, so the sector holding its tail is still tested.
    EXPECT_EQ(sig->skipSize(), c.skip ? file.size() / 512 : 0);
    NewDir* folder = rig.child("ext files");
    ASSERT_NE(folder, nullptr);
    NewDir* node = rig.child("File1.ext", folder);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->fileSize, size);
    ASSERT_NE(node->dataExtList, nullptr);
    EXPECT_EQ(node->dataExtList->startBlock, c.at);
    EXPECT_EQ(node->dataExtList->blockCount, (size + 511) / 512);
    EXPECT_EQ(rig.volume().dataSize, size);
}

// The pictures have maximum sizes of 10 to 50 MiB, far more than the area, and still come out at
// their own length: a found size goes before a maximum. The bitmap claiming 0x7FFFFFFF bytes has a
// default of 3 and a user size of 1, and gets 1 MiB. In the last case 50 MiB from sector 4000 are
// cut to the 96 sectors left, 49152 bytes.
INSTANTIATE_TEST_SUITE_P(Codes, CheckByCode,
    ::testing::Values(CheckCase{"Jpeg", 3, [] { return StillImageFiles::jpeg(20000); }, 20, 0, kPlanted, true},
        CheckCase{"Png", 6, [] { return StillImageFiles::png(9000); }, 50, 0, kPlanted, true},
        CheckCase{"Gif", 4, [] { return StillImageFiles::gif(3000); }, 20, 0, kPlanted, true},
        CheckCase{"Bmp", 2, [] { return StillImageFiles::bmp(40, 30); }, 50, 0, kPlanted, false},
        CheckCase{"Icns", 20,
            [] {
                Bytes b = StillImageFiles::icns(5000);
                // Filled up with nines to the length passed to icns, which is the size the check
                // has to find.
                b.resize(5000, 9);
                return b;
            },
            10, 0, kPlanted, false},
        // A size the validator takes as it stands but that is not below the area's.
        CheckCase{"BmpPastTheAreaTakesTheDefaultSize", 2, [] { return bmpClaiming(uint32_t(kAreaSectors * 512)); }, 1,
            0, kMiB, false},
        CheckCase{"BmpPastTheAreaTakesTheUserSize", 2, [] { return bmpClaiming(0x7FFFFFFF); }, 3, 1, kMiB, false},
        CheckCase{"UserAddedTypeTakesItsMaximumSize", 0, {}, 0, 1, kMiB, false},
        CheckCase{"Code7", 7, {}, 1, 0, kMiB, false}, CheckCase{"Code22", 22, {}, 0, 1, kMiB, false},
        CheckCase{"Code29", 29, {}, 1, 0, kMiB, false}, CheckCase{"CodeAbove47", 60, {}, 1, 0, kMiB, false},
        CheckCase{"NoSizeAtAllMakesAnEmptyExtent", 0, {}, 0, 0, 0, false},
        // A user-added type near the area's end: its size stops there.
        CheckCase{"MaximumSizeCutAtTheAreasEnd", 0, {}, 50, 0, 96 * 512, false, kAreaSectors - 96}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CatalogueHits, ACodeNotBuiltYetIsRefusedCountedAndAddsNothing)
{
    HitsRig rig;
    uint64_t refused = 0;
    // The codes come from the table, so this test follows it as validators are added. A refused
    // hit must leave neither a folder nor any data size behind.
    for (const CatalogueCodeTable::Entry& entry : CatalogueCodeTable::entries()) {
        if (entry.status != CatalogueCodeTable::Status::NotBuiltYet)
            continue;
        SCOPED_TRACE(entry.typeOfFile);
        auto sig = sigOf(entry.typeOfFile, "ext", 1);
        // 0x4944 passes the MP3 word test.
        EXPECT_FALSE(rig.hit(*sig, 10, 0x4944));
        EXPECT_EQ(rig.disk.validation().notBuiltYet().at(entry.typeOfFile), 1u);
        ++refused;
    }
    EXPECT_TRUE(rig.names().empty());
    EXPECT_EQ(rig.volume().dataSize, 0u);
    // With no such code the loop has tested nothing, so the test is reported as skipped and not as
    // passed.
    if (refused == 0)
        GTEST_SKIP() << "every validator is built";
}

// The word is made of a sector's first two bytes, the first one high: 0x4944 is "ID".
struct WordCase {
    uint16_t word;
    bool checked;
};

class Mp3WordTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(Mp3WordTest, ChecksOnlyAtAFrameSyncOrATag)
{
    HitsRig rig;
    int reads = 0;
    // Nothing is planted, so the answer says little here. Whether the validator was reached is
    // seen from the reads, or from the refusal count should code 16 have no validator, and the
    // flag has to agree with it.
    rig.disk.device().setAfterRead([&](int) { ++reads; });
    auto sig = sigOf(16, "mp3", 50);
    bool flag = false;
    rig.hits.runCheckForSig(*sig, GetParam().word, flag, 10);
    EXPECT_EQ(flag, GetParam().checked);
    const auto& counted = rig.disk.validation().notBuiltYet();
    const bool reached = reads > 0 || counted.count(16) != 0;
    EXPECT_EQ(reached, GetParam().checked);
}

// The words lie on both sides of each limit. 0xFFE0 has just the eleven upper bits of a frame sync
// set, and 0xFFDF lacks one of them. 0x4943 is one below "ID", and 0x5249 is "RI", as RIFF begins.
INSTANTIATE_TEST_SUITE_P(Words, Mp3WordTest,
    ::testing::Values(WordCase{0x0000, false}, WordCase{0xFFDF, false}, WordCase{0x4943, false},
        WordCase{0xFFE0, true}, WordCase{0xFFFB, true}, WordCase{0x4944, true}, WordCase{0x5249, true}));

TEST(CatalogueHits, AnInDesignBookKeepsTheDocumentsExtension)
{
    HitsRig rig;
    // Code 0 has no validator, so it is the hit handling that turns indb into indd. It does so in
    // the Sig itself and before the folder and the file are named.
    auto sig = sigOf(0, "indb", 1);
    ASSERT_TRUE(rig.hit(*sig, 10));
    EXPECT_EQ(sig->extension(), "indd");
    EXPECT_NE(rig.child("File1.indd", rig.child("indd files")), nullptr);
}

TEST(CatalogueHits, TypeFoldersByExtensionInTheOrderOfTheirFirstFile)
{
    HitsRig rig;
    // Code 0 accepts any sector, so four hits need no planted files. Each gets 1 MiB, or 2048
    // sectors, and the extents overlap, which the hit handling allows.
    auto pdf = sigOf(0, "pdf", 1), upper = sigOf(0, "JPG", 1), lower = sigOf(0, "jpg", 1);
    ASSERT_TRUE(rig.hit(*pdf, 10));
    ASSERT_TRUE(rig.hit(*upper, 20));
    ASSERT_TRUE(rig.hit(*pdf, 30));
    ASSERT_TRUE(rig.hit(*lower, 40));
    EXPECT_EQ(rig.names(), (std::vector<std::string>{"pdf files", "JPG files", "jpg files"}));
    EXPECT_EQ(rig.names(rig.child("pdf files")), (std::vector<std::string>{"File1.pdf", "File2.pdf"}));
    // Files are numbered within their folder: the third hit of the disk is the second PDF.
    EXPECT_EQ(rig.child("File2.pdf", rig.child("pdf files"))->dataExtList->startBlock, 30u);
    Volume& v = rig.volume();
    EXPECT_EQ(v.folderCount, 3u);
    // Only the three new folders are counted here.
    EXPECT_EQ(v.entryCount, 3u) << "the loop counts the files";
    EXPECT_EQ(v.dataSize, 4 * kMiB);
    // Root counts everything below it, the 3 folders and the 4 files in them, while its fileCount
    // and fileSize take in the files alone.
    EXPECT_EQ(rig.root()->childrenCount, 7u);
    EXPECT_EQ(rig.root()->fileCount, 4u);
    EXPECT_EQ(rig.root()->fileSize, 4 * kMiB);
    NewDir* folder = rig.child("pdf files");
    EXPECT_EQ(folder->fileType, kNewDirFolder);
    EXPECT_EQ(folder->deleted, 1);
    // A node's path is that of its parent and leaves out its own name.
    EXPECT_EQ(Utf16::toUtf8(NewDirStore::pathNameView(folder)), "/Root");
    EXPECT_EQ(folder->childrenCount, 2u);
    NewDir* file = rig.child("File1.pdf", folder);
    EXPECT_EQ(file->parentID, folder->fileID);
    // The folder is made just before its first file, so the two have neighbouring IDs.
    EXPECT_EQ(file->fileID, folder->fileID + 1);
    EXPECT_EQ(file->fileType, kNewDirFile);
    EXPECT_EQ(file->sectorsPerBlock, 1u);
    EXPECT_EQ(file->deleted, 1);
}

TEST(CatalogueHits, AValidatorsFolderPathAndNameReplaceTheTypeFolder)
{
    HitsRig rig;
    Volume& v = rig.volume();
    auto sig = sigOf(0, "olk14Message", 1);
    // Set by hand in place of a validator. Code 0 has none that could replace them between here
    // and the adding of the file.
    v.foundParentPath = "Mail/Inbox";
    v.foundName = "Hello";
    ASSERT_TRUE(rig.hit(*sig, 10));
    v.foundParentPath = "Mail/Inbox";
    // Without a name the file gets a numbered one. It is File2 because Inbox already holds a file,
    // even though that one is called Hello.
    v.foundName.clear();
    ASSERT_TRUE(rig.hit(*sig, 20));
    EXPECT_EQ(rig.names(), std::vector<std::string>{"Mail"});
    NewDir* inbox = rig.child("Inbox", rig.child("Mail"));
    ASSERT_NE(inbox, nullptr);
    EXPECT_EQ(Utf16::toUtf8(NewDirStore::pathNameView(inbox)), "/Root/Mail");
    EXPECT_EQ(rig.names(inbox), (std::vector<std::string>{"Hello.olk14Message", "File2.olk14Message"}));
    // The second hit finds Mail and Inbox again and makes no folder. Mail's three children are
    // Inbox and the two files in it.
    EXPECT_EQ(v.folderCount, 2u);
    EXPECT_EQ(rig.child("Mail")->childrenCount, 3u);
}

// The RTF validator's list for a text with two graphics, as it leaves it.
void listGraphics(Volume& v, std::vector<std::tuple<std::string, int64_t, int64_t>> graphics)
{
    // A new array drops whatever was listed before, so this has to run before addRtfdText, which
    // leads to an entry for the wrapper being added to the same array.
    v.rtfdArray = Array::make();
    for (auto& [name, width, height] : graphics)
        v.rtfdArray->addObject(Dict::make({{CatalogueHits::kGraphicFileName, name},
            {CatalogueHits::kGraphicWidth, Value::integer(width)}, {CatalogueHits::kGraphicHeight, Value::integer(height)}}));
    v.lookForRtfAttachments = true;
}

// An RTF text at sector 10 whose validator listed its graphics (skipSize counts them).
void addRtfdText(HitsRig& rig, size_t graphics)
{
    auto rtf = sigOf(0, "rtf", 1);
    const std::string text = "{\\rtf1\\ansi{\\NeXTGraphic pic1.png \\width600 \\height400}\n}";
    rig.disk.put(10, Bytes(text.begin(), text.end()));
    rtf->setSkipSize(graphics);
    rtf->setFoundSize(text.size());
    rig.hits.addFileToListAtBlock(10, *rtf, rig.snapshot);
}

TEST(CatalogueHits, AnRtfdTextGetsAWrapperFolderAndItsPictureJoinsIt)
{
    TempDir tools;
    // 40 × 30 pixels at 144 per inch are 40 * 72 / 144 = 20 by 15 points, the size listed for
    // pic1.png. The list holds points, so comparing pixels would miss the picture.
    Bytes png = magick(tools, {"-size", "40x30", "xc:red", "-units", "PixelsPerInch", "-density", "144"}, "png");
    Bytes other = magick(tools, {"-size", "50x50", "xc:blue"}, "png");
    if (png.empty() || other.empty())
        GTEST_SKIP() << "needs ImageMagick (Debian package imagemagick)";
    HitsRig rig;
    Volume& v = rig.volume();
    listGraphics(v, {{"pic1.png", 20, 15}, {"photo.JPEG", 64, 48}});
    addRtfdText(rig, 2);
    NewDir* wrapper = rig.child("File1.rtfd", rig.child("rtf files"));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(rig.names(wrapper), std::vector<std::string>{"TXT.rtf"});
    // The two graphics and, after them, the wrapper's entry, which keeps the text's sector. The
    // distance of later pictures is measured from that sector.
    ASSERT_EQ(v.rtfdArray->count(), 3u);
    EXPECT_EQ(v.rtfdArray->objectAtIndex(2).dict()->uint64ForKey(CatalogueHits::kWrapperBlock), 10u);

    // A PNG of another size is a file of its own; the one of 20 × 15 points joins the text.
    auto pngSig = sigOf(6, "png", 50);
    rig.disk.put(100, other);
    ASSERT_TRUE(rig.hit(*pngSig, 100));
    rig.disk.put(200, png);
    ASSERT_TRUE(rig.hit(*pngSig, 200));
    EXPECT_EQ(rig.names(wrapper), (std::vector<std::string>{"TXT.rtf", "pic1.png"}));
    // The picture that joined the text takes its listed name and is not filed a second time under
    // its type.
    EXPECT_EQ(rig.names(rig.child("png files")), std::vector<std::string>{"File1.png"});
    NewDir* picture = rig.child("pic1.png", wrapper);
    EXPECT_EQ(picture->fileSize, png.size());
    EXPECT_EQ(picture->dataExtList->startBlock, 200u);
    // A graphic that was found leaves the list, so a second picture of its size cannot take its
    // place. photo.JPEG and the wrapper's entry remain.
    ASSERT_EQ(v.rtfdArray->count(), 2u);
    EXPECT_EQ(v.rtfdArray->objectAtIndex(0).dict()->stringForKey(CatalogueHits::kGraphicFileName), "photo.JPEG");
    EXPECT_TRUE(v.lookForRtfAttachments);
}

// A probe that takes every picture for one of 20 × 15 points.
std::optional<CatalogueHits::PictureSize> anyPicture(std::string_view, std::span<const uint8_t>)
{
    // This is the size the tests list for their graphics, so the size comparison passes and only
    // distance, length or extension can keep a picture out.
    return CatalogueHits::PictureSize{20, 15};
}

// A hit that does not join is filed as an ordinary file. listKept tells whether the search for
// graphics goes on after it: a wrong length turns away that hit alone, but a hit too far from the
// text ends the search.
struct LookOutCase {
    const char* name;
    uint64_t sector;
    uint64_t foundSize;
    bool joins;
    bool listKept;
};

void PrintTo(const LookOutCase& c, std::ostream* os)
{
    *os << c.name;
}

class RtfLookOut : public ::testing::TestWithParam<LookOutCase> {};

TEST_P(RtfLookOut, GraphicsAreLookedForNearTheTextOnly)
{
    const LookOutCase& c = GetParam();
    HitsRig rig(anyPicture);
    Volume& v = rig.volume();
    listGraphics(v, {{"a.jpeg", 20, 15}});
    addRtfdText(rig, 1);
    auto jpg = sigOf(0, "jpg", 1);
    // The length is set by hand and addHit called without a check, so lengths far larger than the
    // area can be tried. Below 20000000 bytes a picture may join; 0 means no size was found and
    // keeps it out.
    jpg->setFoundSize(c.foundSize);
    rig.hits.addHit(c.sector, *jpg);
    NewDir* wrapper = rig.child("File1.rtfd", rig.child("rtf files"));
    EXPECT_EQ(rig.child("a.jpeg", wrapper) != nullptr, c.joins);
    EXPECT_EQ(rig.child("jpg files") != nullptr, !c.joins);
    // The list begins as the graphic and the wrapper's entry. Joining leaves 1, a hit that stays a
    // file leaves 2, and one past the look-out empties the list.
    EXPECT_EQ(v.rtfdArray->count(), c.listKept ? (c.joins ? 1u : 2u) : 0u);
    EXPECT_EQ(v.lookForRtfAttachments, c.listKept);
}

// 100,000,000 bytes are 195,312.5 sectors of 512 bytes past the text at sector 10.
INSTANTIATE_TEST_SUITE_P(Cases, RtfLookOut,
    ::testing::Values(LookOutCase{"Near", 30, 1000, true, true},
        LookOutCase{"AtTheLookOutsEnd", 10 + 195312, 1000, true, true},
        LookOutCase{"PastTheLookOut", 10 + 195313, 1000, false, false},
        LookOutCase{"LargestGraphic", 30, 19999999, true, true},
        LookOutCase{"TooLargeForAGraphic", 30, 20000000, false, true},
        LookOutCase{"NoSizeFound", 30, 0, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CatalogueHits, AGraphicOfAnotherExtensionOrNotLookedForIsAFile)
{
    HitsRig rig(anyPicture);
    Volume& v = rig.volume();
    listGraphics(v, {{"a.tiff", 20, 15}, {"noextension", 20, 15}});
    addRtfdText(rig, 2);
    auto jpg = sigOf(0, "jpg", 1);
    jpg->setFoundSize(1000);
    // Both listed sizes fit, so it is the extension that keeps the JPEG out: a.tiff counts as tif,
    // and the other name has no extension to compare.
    rig.hits.addHit(30, *jpg);
    auto tif = sigOf(0, "tif", 1);
    tif->setFoundSize(1000);
    // The false turns the look for graphics off for this hit but leaves the list alone, so the
    // same Sig joins the text at sector 50.
    rig.hits.addHit(40, *tif, false);
    EXPECT_EQ(rig.names(), (std::vector<std::string>{"rtf files", "jpg files", "tif files"}));
    rig.hits.addHit(50, *tif);
    EXPECT_NE(rig.child("a.tiff", rig.child("File1.rtfd", rig.child("rtf files"))), nullptr);
}

TEST(CatalogueHits, StandardExtensions)
{
    // The long forms JPEG and TIFF are shortened and other short ones put in lower case. A longer
    // extension that is not known gives no value, which differs from the empty string returned for
    // an empty one.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {{"JPEG", "jpg"},
        {"jpeg", "jpg"}, {"tiff", "tif"}, {"TIFF", "tif"}, {"Png", "png"}, {"GIF", "gif"}, {"", ""},
        {"abcd", std::nullopt}, {"tiffs", std::nullopt}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CatalogueHits::standardSigExtensionForExtension(in), out) << in;
    // Case counts here: Jpeg is taken and jPeg is not.
    EXPECT_TRUE(CatalogueHits::isSupportedRTFGraphic("Jpeg"));
    EXPECT_FALSE(CatalogueHits::isSupportedRTFGraphic("jPeg"));
    EXPECT_FALSE(CatalogueHits::isSupportedRTFGraphic("psd"));
}

TEST(CatalogueHits, FillReadsEightSectorsAtATimeAndStopsAtAFailedRead)
{
    HitsRig rig;
    Bytes file(10000);
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = uint8_t(i * 7 + 1);
    rig.disk.put(100, file);
    Bytes data;
    // 10000 bytes are read as 4096, 4096 and 1808, the last piece being cut to the length asked
    // for and not to a whole sector.
    rig.hits.fillDataFromBlock(100, file.size(), data);
    EXPECT_EQ(data, file);
    data.clear();
    rig.hits.fillDataFromBlock(100, 0, data);
    EXPECT_TRUE(data.empty());
    // Sector 108 is the first of the second piece. The 4096 bytes read before it are kept, so a
    // caller can get fewer bytes than it asked for.
    rig.disk.failSector(100 + 8);
    rig.hits.fillDataFromBlock(100, file.size(), data);
    EXPECT_EQ(data, Bytes(file.begin(), file.begin() + 4096));
    data.clear();
    rig.volume().stopTreeThread = true;
    rig.hits.fillDataFromBlock(100, file.size(), data);
    EXPECT_TRUE(data.empty());
}

// width and height are the points expected, while the canvas in options is given in pixels.
struct PictureCase {
    const char* name;
    std::vector<std::string> options;
    const char* format;
    int64_t width;
    int64_t height;
};

void PrintTo(const PictureCase& c, std::ostream* os)
{
    *os << c.name;
}

class PictureSizeTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureSizeTest, SizeInPointsFromTheResolution)
{
    const PictureCase& c = GetParam();
    TempDir tools;
    Bytes bytes = magick(tools, c.options, c.format);
    if (bytes.empty())
        GTEST_SKIP() << "needs ImageMagick (Debian package imagemagick)";
    // ImageMagick's names for the formats are not the extensions PictureSizes takes. Comparing
    // with a std::string compares the text, where two char pointers would compare addresses.
    std::string extension = c.format == std::string("tiff") ? "tif" : c.format == std::string("jpeg") ? "jpg" : c.format;
    auto size = PictureSizes::of(extension, bytes);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, c.width);
    EXPECT_EQ(size->height, c.height);
    // A truncated copy, or the bytes taken for another kind, do not decode.
    EXPECT_FALSE(PictureSizes::of(extension, std::span(bytes).first(20)));
    EXPECT_FALSE(PictureSizes::of(extension == "png" ? "gif" : "png", bytes));
}

const std::vector<std::string> kInch = {"-units", "PixelsPerInch"};

std::vector<std::string> canvas(const char* size, std::vector<std::string> rest = {})
{
    std::vector<std::string> argv{"-size", size, "xc:green"};
    argv.insert(argv.end(), rest.begin(), rest.end());
    return argv;
}

// 60 pixels at 144 per inch are 60 * 72 / 144 = 30 points. 56.7 per centimetre are 144.018 per
// inch and give 29.996, so the result has to be rounded to reach 30. Without a resolution a pixel
// counts as one point, and 60 × 40 stays as it is.
INSTANTIATE_TEST_SUITE_P(Formats, PictureSizeTest,
    ::testing::Values(PictureCase{"Jpeg144Dpi", canvas("60x40", {"-units", "PixelsPerInch", "-density", "144"}), "jpeg", 30, 20},
        PictureCase{"JpegPerCentimetre", canvas("60x40", {"-units", "PixelsPerCentimeter", "-density", "56.7"}), "jpeg", 30, 20},
        PictureCase{"Png144Dpi", canvas("60x40", {"-units", "PixelsPerInch", "-density", "144"}), "png", 30, 20},
        PictureCase{"PngWithoutResolution", canvas("60x40", {"-strip"}), "png", 60, 40},
        PictureCase{"Gif", canvas("60x40"), "gif", 60, 40},
        PictureCase{"Tiff144Dpi", canvas("60x40", {"-units", "PixelsPerInch", "-density", "144"}), "tiff", 30, 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureSizes, ABitmapOrNothingIsNoPicture)
{
    // The bitmap is whole and is turned down for its kind. The other two have a kind that is
    // taken, but no bytes or those of another format.
    EXPECT_FALSE(PictureSizes::of("bmp", StillImageFiles::bmp(8, 8)));
    EXPECT_FALSE(PictureSizes::of("jpg", {}));
    EXPECT_FALSE(PictureSizes::of("jpg", StillImageFiles::png(100)));
}

} // namespace
