// The catalogue method over a whole disk with the built-in "recover files" catalogue all
// marked: planted files found with their bytes, a type the user added found by its header
// alone, refused codes told, jumps over found files, a search of part of the disk, resume,
// the per-sector test's order of groups, and TIFF, camera RAW and MPEG files found and sized.
#include "BlockArea.h"
#include "BuiltInCatalogue.h"
#include "CarvingRawSearch.h"
#include "CameraTiffFiles.h"
#include "CarvingRig.h"
#include "CatalogueCodeTable.h"
#include "CatalogueHits.h"
#include "CatalogueMethodCheck.h"
#include "CatalogueValidation.h"
#include "DocumentFiles.h"
#include "ExternalTool.h"
#include "FixtureFiles.h"
#include "HfsScanSupport.h"
#include "LogCapture.h"
#include "NewDirStore.h"
#include "PlantedDisk.h"
#include "RawCameraFiles.h"
#include "ScanThreadRig.h"
#include "Sig.h"
#include "SnapshotPair.h"
#include "StillImageFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint64_t kSector = PlantedDisk::kSector;
constexpr uint64_t kMiB = 1048576;

using BuiltIn = BuiltInCatalogue;

using Planted = PlantedDisk::Planted;
using Disk = PlantedDisk;

void expectFoundExactly(const CarvingRig& rig, const Planted& p)
{
    SCOPED_TRACE(p.folder + " at sector " + std::to_string(p.sector));
    const NewDir* file = foundAt(rig.child(p.folder), p.sector);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->fileSize, p.bytes.size());
    EXPECT_TRUE(rig.bytesOf(file) == p.bytes);
}

// A header no built-in type has, at the start of a sector.
const Bytes kUserHeader = {'A', 'B', 'C', '!'};

std::shared_ptr<SigNode> userType(uint64_t userSize)
{
    auto node = catalogueType("abc", 0, 4, 0x41424321, 0);
    node->sig()->setUserSize(userSize);
    return node;
}

// The first code whose validator is not built yet; 0 when every one is.
uint32_t notBuiltCode()
{
    for (const auto& entry : CatalogueCodeTable::entries())
        if (entry.status == CatalogueCodeTable::Status::NotBuiltYet)
            return entry.typeOfFile;
    return 0;
}

TEST(CatalogueDiskSearch, FindsThePlantedFilesWithTheirBytes)
{
    TempDir tools;
    Disk disk(4096);
    uint64_t at = disk.plant("jpg files", 3, StillImageFiles::jpeg(20000));
    at = disk.plant("png files", 64, StillImageFiles::png(9000));
    at = disk.plant("gif files", at, StillImageFiles::gif(3000)); // back to back
    disk.plant("bmp files", at, StillImageFiles::bmp(40, 30));
    Bytes icns = StillImageFiles::icns(5000);
    icns.resize(5000, 9);
    disk.plant("icns files", 400, icns);
    at = 1024;
    for (auto [folder, format] : {std::pair("jpg files", "JPEG"), std::pair("png files", "PNG24"),
             std::pair("gif files", "GIF"), std::pair("bmp files", "BMP3")})
        at = disk.plant(folder, at, noisePicture(tools, "120x90", format)) + 3;
    ASSERT_LT(at, 1900u);
    // A type the user added, found by its header alone and given its maximum size.
    disk.put(1900, kUserHeader);
    // A header inside a PNG is jumped over; one inside a bitmap, which is not jumped, is found.
    Bytes png = StillImageFiles::png(4000);
    std::copy(kUserHeader.begin(), kUserHeader.end(), png.begin() + 1024);
    disk.plant("png files", 3500, png);
    Bytes bmp = StillImageFiles::bmp(40, 30);
    std::copy(kUserHeader.begin(), kUserHeader.end(), bmp.begin() + 512);
    disk.plant("bmp files", 3600, bmp);
    const uint32_t refused = notBuiltCode();
    disk.put(3990, {'N', 'B', 'Y', '!'});

    CarvingRig rig(disk.bytes);
    BuiltInCatalogue types;
    types.add(userType(1));
    if (refused)
        types.add(catalogueType("nby", 0, 4, 0x4E42592100000000 >> 32, refused));
    LogCapture log;
    searchWholeDisk(rig, types.marked);

    EXPECT_EQ(rig.childNames(),
        (std::vector<std::string>{"jpg files", "png files", "gif files", "bmp files", "icns files", "abc files"}));
    for (const Planted& p : disk.planted)
        expectFoundExactly(rig, p);
    const NewDir* user = foundAt(rig.child("abc files"), 1900);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->fileSize, kMiB);
    EXPECT_EQ(rig.childNames(rig.child("abc files")), (std::vector<std::string>{"File1.abc", "File2.abc"}));
    const NewDir* inBitmap = foundAt(rig.child("abc files"), 3601);
    ASSERT_NE(inBitmap, nullptr);
    EXPECT_EQ(inBitmap->fileSize, (4096 - 3601) * kSector) << "the maximum size cut at the disk's end";
    Volume& v = rig.volume();
    EXPECT_EQ(v.fileCount, disk.planted.size() + 2) << "nothing else";
    EXPECT_EQ(v.folderCount, 6u);
    EXPECT_EQ(rig.records().size(), disk.planted.size() + 2 + 6);
    if (refused) {
        const std::string told = "Signature search: 1 hits of type " + std::to_string(refused) + " were not added";
        std::vector<std::string> lines = log.lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(told) != std::string::npos;
        })) << ::testing::PrintToString(lines);
    }
    if (!ExternalTool::available("convert"))
        GTEST_SKIP() << "the ImageMagick pictures were left out (Debian package imagemagick)";
}

// The documents and archives, made by Debian's tools where they are installed and by hand
// from their layouts otherwise, found by the built-in types with their bytes; a renamed Office
// file, an InDesign book and an Outlook record of a type the user added, filed as they say.
TEST(CatalogueDiskSearch, FindsThePlantedDocumentsAndArchives)
{
    TempDir tools;
    std::ofstream(tools.file("letter.txt")) << std::string(3000, 'k') << "\nworth keeping\n";
    auto made = [&](std::vector<std::string> argv, const std::string& out) {
        return ExternalTool::available(argv.front()) && ExternalTool::run(argv).ok() ? FixtureFiles::readAll(out) : Bytes{};
    };
    std::ofstream(tools.file("in.ps")) << "%!PS\n72 720 moveto /Helvetica findfont 12 scalefont setfont (kept) show "
                                          "showpage\n";
    Bytes zip = made({"zip", "-q", "-j", tools.file("a.zip"), tools.file("letter.txt")}, tools.file("a.zip"));
    Bytes pdf = made({"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite",
                         "-sOutputFile=" + tools.file("a.pdf"), tools.file("in.ps")},
        tools.file("a.pdf"));
    // Its last end-of-file line's line end is no part of the length.
    if (!pdf.empty() && pdf.back() == '\n')
        pdf.pop_back();
    Bytes rtf = made({"enscript", "-q", "--language=rtf", "-p", tools.file("a.rtf"), tools.file("letter.txt")},
        tools.file("a.rtf"));
    if (auto brace = std::string(rtf.begin(), rtf.end()).rfind('}'); brace != std::string::npos)
        rtf.resize(brace + 1);
    // All the sectors its FAT addresses, which its length counts.
    Bytes workbook = DocumentFiles::compoundFile(1, 2, {"Root Entry", "Workbook"});
    workbook.resize((128 + 1) * kSector, 0);

    Disk disk(8192);
    disk.plant("zip files", 10, zip);
    disk.plant("pdf files", 100, pdf);
    disk.plant("rar files", 300, DocumentFiles::rar4({9000, 300}));
    disk.plant("xls files", 400, workbook);
    disk.plant("indd files", 600, DocumentFiles::indesign({1, 2}, {2, 3}, 3, {100, 5000}));
    disk.plant("indb files", 700, DocumentFiles::indesign({1, 10, 1, "BOOKBOOK"}, {1, 10, 1, "BOOKBOOK"}, 10, {}));
    Bytes record = DocumentFiles::outlookRecord(uint16_t(300), 1234567);
    disk.put(800, record);
    // Last: the text runs on over the filler, which holds no brace.
    disk.plant("rtf files", 7000, rtf);

    CarvingRig rig(disk.bytes);
    BuiltIn types;
    types.add(catalogueType("olk14Message", 0, 4, 0x52656350, 39));
    searchWholeDisk(rig, types.marked);

    for (const Planted& p : disk.planted)
        expectFoundExactly(rig, p);
    const NewDir* folder = nullptr;
    for (const char* name :
        {"Office 2011 Identities", "Main Identity", "Data Records", "Messages", "0T", "0B", "1M", "234K"}) {
        folder = rig.child(name, folder);
        ASSERT_NE(folder, nullptr) << name;
    }
    EXPECT_EQ(rig.childNames(folder), (std::vector<std::string>{"x00_1234567.olk14Message"}));
    const NewDir* found = foundAt(folder, 800);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(rig.bytesOf(found), record);
    EXPECT_EQ(rig.volume().fileCount, disk.planted.size() + 1) << "nothing else";
    if (zip.empty() || pdf.empty() || rtf.empty())
        GTEST_SKIP() << "files of missing tools were left out (Debian packages zip, ghostscript, enscript)";
}

TEST(CatalogueDiskSearch, FilesPastTheSearchedRangeAreSizedOverTheWholeDisk)
{
    Disk disk(4096);
    disk.plant("png files", 1000, StillImageFiles::png(3000)); // before the range
    disk.plant("png files", 3060, StillImageFiles::png(30000)); // runs past the range's end at 3072
    disk.plant("jpg files", 2100, StillImageFiles::jpeg(20000));
    CarvingRig rig(disk.bytes);
    rig.volume().setRawSearchStart(50, 75);
    BuiltInCatalogue types;
    searchWholeDisk(rig, types.marked);
    EXPECT_EQ(foundAt(rig.child("png files"), 1000), nullptr);
    expectFoundExactly(rig, disk.planted[1]);
    expectFoundExactly(rig, disk.planted[2]);
    EXPECT_EQ(rig.volume().fileCount, 2u);
}

TEST(CatalogueDiskSearch, SectorsOf4096BytesSizeAndJumpInTheirOwnUnit)
{
    CarvingRig rig(Bytes(4096 * 600), 4096);
    auto& bytes = rig.device().bytes(CarvingRig::kDisk);
    Bytes png = StillImageFiles::png(20000);
    std::copy(kUserHeader.begin(), kUserHeader.end(), png.begin() + 4096); // jumped over
    std::copy(png.begin(), png.end(), bytes.begin() + 4096 * 7);
    std::copy(kUserHeader.begin(), kUserHeader.end(), bytes.begin() + 4096 * 100);
    BuiltInCatalogue types;
    types.add(userType(1));
    searchWholeDisk(rig, types.marked);
    const NewDir* found = foundAt(rig.child("png files"), 7);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->fileSize, png.size());
    EXPECT_EQ(rig.bytesOf(found), png);
    const NewDir* user = foundAt(rig.child("abc files"), 100);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->dataExtList->blockCount, kMiB / 4096);
    EXPECT_EQ(rig.volume().fileCount, 2u);
}

TEST(CatalogueDiskSearch, AResumedSearchBeginsPastTheRecordedSector)
{
    Disk disk(24000);
    disk.plant("png files", 100, StillImageFiles::png(3000));
    disk.plant("png files", 20009, StillImageFiles::png(3000));
    disk.plant("png files", 22000, StillImageFiles::png(3000));
    CarvingRig rig(disk.bytes);
    rig.volume().autoCrashRecovery = true;
    BuiltInCatalogue types;
    searchWholeDisk(rig, types.marked, 0);
    EXPECT_EQ(rig.childNames(rig.child("png files")), std::vector<std::string>{"File1.png"});
    EXPECT_NE(foundAt(rig.child("png files"), 22000), nullptr);
    EXPECT_EQ(rig.recordedPosition(), 20010u);
}

TEST(CatalogueDiskSearch, ThePhotoMethodHandsWhatItDoesNotTakeToTheCatalogue)
{
    Disk disk(4096);
    disk.put(100, StillImageFiles::jpeg(20000));
    Bytes icns = StillImageFiles::icns(3000);
    icns.resize(3000, 9);
    disk.plant("icns files", 300, icns);
    disk.put(600, kUserHeader);
    CarvingRig rig(disk.bytes);
    Volume& v = rig.volume();
    v.sigArray = selected({photoType("jpg"), catalogueType("icns", 0, 4, 0x69636E73, 20), userType(1)});
    CarvingRawSearch({rig.dataFile(), rig.positionFile()}).signatureSearchDiskPhotoMethodStartAt(v, 0);
    EXPECT_EQ(rig.childNames(), (std::vector<std::string>{"JPG Files", "icns files", "abc files"}));
    EXPECT_NE(foundAt(rig.child("JPG Files"), 100), nullptr);
    expectFoundExactly(rig, disk.planted.at(0));
    const NewDir* user = foundAt(rig.child("abc files"), 600);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->fileSize, kMiB);
    EXPECT_EQ(v.fileCount, 3u);
}

TEST(CatalogueDiskSearch, RunsThroughTheScanThreadToTreeComplete)
{
    Disk disk(2048);
    disk.plant("gif files", 100, StillImageFiles::gif(30000));
    disk.plant("png files", 900, StillImageFiles::png(4000));
    ScanThreadRig rig(ScanThreadRig::wholeDisk(disk.bytes.size()), disk.bytes);
    Volume& v = rig.volume();
    BuiltInCatalogue types;
    searchThroughScanThread(rig, types.marked, 0);

    EXPECT_EQ(rig.treeCompleteRecords(), 1);
    EXPECT_TRUE(rig.endsWithTreeComplete());
    std::vector<std::string> calls = rig.messages();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "updateProgress: default"), calls.end());
    ScannedTree tree = scannedTree(v.dirRoot);
    EXPECT_EQ(tree["gif files/File1.gif"].extents.front().startBlock, 100u);
    EXPECT_EQ(tree["gif files/File1.gif"].size, StillImageFiles::gif(30000).size());
    EXPECT_EQ(tree["png files/File1.png"].extents.front().startBlock, 900u);
    EXPECT_EQ(v.fileCount, 2u);
    EXPECT_TRUE(rig.controller().alerts().empty());
}

// The per-sector test over a small disk with the given types marked.
struct SectorRig {
    explicit SectorRig(std::initializer_list<std::shared_ptr<SigNode>> nodes) : disk(PlantedDisk(256).bytes)
    {
        Volume& v = disk.volume();
        v.sigArray = selected(nodes);
        CarvingRawSearch({disk.dataFile(), disk.positionFile()}).populateBTreeSigArray(v);
    }
    void put(uint64_t sector, const Bytes& b)
    {
        auto& bytes = disk.device().bytes(CarvingRig::kDisk);
        std::copy(b.begin(), b.end(), bytes.begin() + long(sector * kSector));
    }
    // The sectors to jump from the sector's hit.
    uint64_t test(uint64_t sector)
    {
        CatalogueHits hits(disk.volume(), validation, snapshot);
        CatalogueMethodCheck check(disk.volume(), hits);
        const auto& bytes = disk.device().bytes(CarvingRig::kDisk);
        return check.testSector(std::span(bytes).subspan(size_t(sector * kSector)), 0, sector);
    }
    CarvingRig disk;
    CatalogueValidation validation{disk.volume(), BlockArea::ofMedium(disk.volume())};
    SnapshotPair snapshot{disk.dataFile(), disk.positionFile()};
};

constexpr uint64_t kPngHeader = 0x89504E470D0A1A0A;

TEST(CatalogueSectorTest, AnotherTypeOfTheSameHeaderIsTriedAndEndsTheWalk)
{
    const uint32_t refused = notBuiltCode();
    if (!refused)
        GTEST_SKIP() << "every validator is built";
    // The PNG row shares its header with a type refused first; a later group also matches.
    SectorRig rig({catalogueType("first", 0, 8, kPngHeader, refused), catalogueType("png", 0, 8, kPngHeader, 6),
        catalogueType("later", 8, 4, 0x0000000D, 0)});
    Bytes png = StillImageFiles::png(5000);
    rig.put(10, png);
    EXPECT_EQ(rig.test(10), png.size() / kSector) << "the second type's jump";
    EXPECT_EQ(rig.disk.childNames(), std::vector<std::string>{"png files"});
    // Neither type accepts: the walk still ends before the later group.
    rig.put(20, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'X', 'X', 'X', 'X'});
    EXPECT_EQ(rig.test(20), 0u);
    EXPECT_EQ(rig.disk.childNames(), std::vector<std::string>{"png files"});
    EXPECT_EQ(rig.disk.volume().fileCount, 1u);
}

TEST(CatalogueSectorTest, AnMp3TagGroupIsLookedUpAgainWithTheSectorsOwnBytes)
{
    // "ID" and a frame sync share the group of two-byte headers with the bitmap.
    SectorRig rig({catalogueType("mp3", 0, 2, 0x4944, 16), catalogueType("syn", 0, 2, 0xFFFB, 0),
        catalogueType("bmp", 0, 2, 0x424D, 2)});
    rig.put(10, StillImageFiles::bmp(8, 8));
    rig.test(10);
    EXPECT_EQ(rig.disk.childNames(), std::vector<std::string>{"bmp files"});
    // A frame sync is offered to "ID" first, which takes the sector's one MP3 look.
    rig.put(30, {0xFF, 0xFB, 0x00, 0x00});
    rig.test(30);
    EXPECT_EQ(rig.disk.child("syn files"), nullptr);
}

TEST(CatalogueSectorTest, AStopEndsTheTestBeforeTheNextGroup)
{
    SectorRig rig({catalogueType("png", 0, 8, kPngHeader, 6)});
    rig.put(10, StillImageFiles::png(5000));
    rig.disk.volume().stopTreeThread = true;
    EXPECT_EQ(rig.test(10), 0u);
    EXPECT_TRUE(rig.disk.childNames().empty());
}

TEST(CatalogueSectorTest, NoMarkedTypeLooksNothingUp)
{
    SectorRig rig({});
    rig.put(10, StillImageFiles::png(5000));
    EXPECT_EQ(rig.test(10), 0u);
    EXPECT_EQ(rig.disk.volume().fileCount, 0u);
}

} // namespace

namespace {

// Packets of 192 bytes whose first holds the catalogue's header (the PAT's 47 40 00 10 at 4).
Bytes transportStream(size_t packets)
{
    Bytes b;
    for (size_t i = 0; i < packets; ++i) {
        const uint8_t head[] = {1, 2, 3, uint8_t(i), 0x47, uint8_t(i ? 0x41 : 0x40), 0x00, 0x10};
        b.insert(b.end(), std::begin(head), std::end(head));
        b.resize(b.size() + 184, uint8_t(0x20 + i % 90));
    }
    return b;
}

// Equal packs of 2048 bytes and the program end code.
Bytes programStream(size_t packs)
{
    Bytes b;
    for (size_t i = 0; i < packs; ++i) {
        const uint8_t pack[] = {0, 0, 1, 0xBA};
        b.insert(b.end(), std::begin(pack), std::end(pack));
        b.resize(b.size() + 2044, uint8_t(0x30 + i % 80));
    }
    b.insert(b.end(), {0, 0, 1, 0xB9});
    return b;
}

TEST(CatalogueDiskSearch, FindsTiffCameraRawAndMpegFilesWithTheirBytes)
{
    TempDir tools;
    Disk disk(6000);
    uint64_t at = disk.plant("tif files", 3, CameraTiffFiles::plain(true, {3000}));
    at = disk.plant("tiff files", at + 1, CameraTiffFiles::plain(false, {2000, 500}));
    at = disk.plant("cr2 files", at + 1, RawCameraFiles::cr2(true).bytes);
    at = disk.plant("nef files", at + 1, RawCameraFiles::nef(false).bytes);
    // The Sony validator names its files by what it finds.
    at = disk.plant("sr2 files", at + 1, RawCameraFiles::sr2().bytes);
    at = disk.plant("mrw files", at + 1, RawCameraFiles::mrw(60, 80, 'Y').bytes);
    at = disk.plant("orf files", at + 1, RawCameraFiles::orf(true, "RO", false).bytes);
    at = disk.plant("mpg files", at + 1, programStream(30));
    at = disk.plant("mts files", at + 1, transportStream(200));
    // A TIFF as image programs write it, its directory after the strip.
    at = disk.plant("tif files", at + 1, noisePicture(tools, "90x60", "TIFF"));
    ASSERT_LT(at, 6000u);

    CarvingRig rig(disk.bytes);
    BuiltInCatalogue types;
    searchWholeDisk(rig, types.marked);
    for (const Planted& p : disk.planted)
        expectFoundExactly(rig, p);
    EXPECT_EQ(rig.volume().fileCount, disk.planted.size()) << "nothing else";
    if (!ExternalTool::available("convert"))
        GTEST_SKIP() << "the ImageMagick TIFF was left out (Debian package imagemagick)";
}

} // namespace
