// The document, archive, InDesign and Outlook record validators over hand-built files whose
// parts lie where each rule looks: window edges, the search's end, the area's end, damaged
// fields and failed reads.
#include "CatalogueValidatorRig.h"
#include "DocumentFiles.h"
#include "DocumentValidators.h"
#include "OutlookRecordValidators.h"

#include "Array.h"
#include "Dict.h"
#include "Volume.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using D = DocumentFiles;
using Answer = CatalogueCodeTable::Answer;
using Bytes = std::vector<uint8_t>;

// Large enough that the 1 MB maximum takes effect before the area's end: from block 100 at
// 512-byte sectors, 3900 × 512 = 1996800 bytes remain.
constexpr uint64_t kArea = 4000;
constexpr uint64_t kAt = 100;
constexpr uint64_t kMegabyte = 1048576;

struct Expected {
    uint64_t size;
    bool skipFileSize = false;
    std::string extension = "ext";
};

// One file with the result its rule must give. File and expectation are functions of the sector
// size because the validators read in windows of sectors, so the offsets of the edges move with
// it.
struct DocumentCase {
    const char* name;
    uint32_t code;
    std::function<Bytes(uint32_t s)> file;
    // None: NO.
    std::function<std::optional<Expected>(uint32_t s, const Bytes& file)> expected;
    uint64_t atBlock = kAt;
    // Where the area ends (none: kArea) and a sector of the file whose reads fail.
    std::function<uint64_t(uint32_t s)> areaSectors{};
    // Counted from the file's first sector, not from the area's start; the test adds atBlock.
    std::function<uint64_t(uint32_t s)> failingSector{};
    // The Sig's maximum size.
    uint32_t defaultSizeMB = 1;
};

void PrintTo(const DocumentCase& c, std::ostream* os)
{
    *os << c.name;
}

// For files whose length the validator must find exactly, whatever the sector size.
auto wholeFile(bool skip)
{
    return [skip](uint32_t, const Bytes& f) -> std::optional<Expected> { return Expected{f.size(), skip}; };
}

auto refused()
{
    return [](uint32_t, const Bytes&) -> std::optional<Expected> { return std::nullopt; };
}

// A size in bytes that is the same at both sector sizes. The values are captured by copy, as the
// returned function outlives this call.
auto bytes(uint64_t n, bool skip = false, std::string extension = "ext")
{
    return [=](uint32_t, const Bytes&) -> std::optional<Expected> { return Expected{n, skip, extension}; };
}

// A size that grows with the sector: for walks that stop at a window's edge or at the area's end.
auto sectors(uint64_t n, bool skip = false)
{
    return [=](uint32_t s, const Bytes&) -> std::optional<Expected> { return Expected{n * s, skip}; };
}

// Pads the body up to size with text that has neither a brace nor a zero, so a search for the last
// brace or the first zero can only meet what a case put there. A body longer than size is kept
// whole.
Bytes text(size_t size, std::string_view body = {})
{
    Bytes b(body.begin(), body.end());
    // The index runs from 0 to 7 over the eight characters, so the literal's own closing zero is
    // not taken.
    while (b.size() < size)
        b.push_back(static_cast<uint8_t>("abc def\n"[b.size() % 8]));
    return b;
}

// The first sector past a ZIP's search for its end record at a maximum size of 1 MB.
uint64_t zipSearchEnd(uint32_t s)
{
    // The first window of 63 sectors, then half the maximum size: 63 + 1024 = 1087 sectors of 512
    // bytes, or 63 + 128 = 191 of 4096.
    return 63 + kMegabyte / s / 2;
}

// Works on its own copy and needs at to lie inside the bytes; it damages one field and leaves the
// layout as it was.
Bytes withByte(Bytes b, size_t at, uint8_t v)
{
    b[at] = v;
    return b;
}

D::MasterPage page(uint32_t sequence, uint32_t pages, uint8_t order = 1, std::string_view type = "DOCUMENT")
{
    return {sequence, pages, order, type};
}

// Many ZIP and PDF offsets are built around 63 × s, the first window's edge: 63 × s - 2 puts a
// mark across it and 63 × s at the start of the next window. A failing sector 70 lies in that
// second window, so the ZIP search keeps the 63 sectors it had read.
std::vector<DocumentCase> documentCases()
{
    return {
        {"zip end record in the first window", kZip, [](uint32_t) { return D::zip(3000); }, wholeFile(true)},
        {"zip end record with a 10-byte comment", kZip, [](uint32_t) { return D::zip(3000, 10); }, wholeFile(true)},
        {"zip end record across the window's edge", kZip, [](uint32_t s) { return D::zip(63 * s - 2); },
            wholeFile(true)},
        {"zip end record in the next window", kZip, [](uint32_t s) { return D::zip(63 * s); }, wholeFile(true)},
        {"zip end record in the search's last window", kZip,
            [](uint32_t s) { return D::zip((zipSearchEnd(s) - 1) * s); }, wholeFile(true), kAt,
            [](uint32_t s) { return kAt + 2 * kMegabyte / s + 200; }},
        {"zip end record past half the maximum size", kZip,
            [](uint32_t s) { return D::zip((zipSearchEnd(s) + 70) * s); }, bytes(kMegabyte), kAt,
            [](uint32_t s) { return kAt + 2 * kMegabyte / s + 200; }},
        {"zip near the area's end", kZip, [](uint32_t) { return D::zip(200); }, sectors(2), kArea - 3},
        {"zip whose search fails a read", kZip, [](uint32_t s) { return D::zip(100 * s); }, sectors(63), kAt, {},
            [](uint32_t) { return 70; }},
        {"zip whose first window fails a read", kZip, [](uint32_t s) { return D::zip(100 * s); }, bytes(kMegabyte), kAt,
            {}, [](uint32_t) { return 3; }},

        {"pdf ending on a line feed", kPdf, [](uint32_t) { return D::pdf({3000}); }, wholeFile(true)},
        {"pdf ending on a carriage return", kPdf, [](uint32_t) { return D::pdf({3000}, '\r'); }, wholeFile(true)},
        {"pdf updated incrementally", kPdf,
            [](uint32_t) {
                // The first line end is at 3000 and the five characters of the mark follow at 3001
                // to 3005, so the size is 3006; the second end-of-file line is not reached.
                return D::pdf({3000, 9000});
            },
            bytes(3006, true)},
        {"pdf whose %%EOF does not end a line", kPdf, [](uint32_t) { return D::pdf({3000}, ' '); }, bytes(kMegabyte)},
        {"pdf mark at a window's offset 0", kPdf, [](uint32_t s) { return D::pdf({63 * s - 2}); }, wholeFile(true)},
        {"pdf mark at a window's offset 1", kPdf, [](uint32_t s) { return D::pdf({63 * s - 1}); }, wholeFile(true)},
        {"pdf line end two windows back is not carried", kPdf,
            [](uint32_t s) { return withByte(D::pdf({63 * s - 2}), 63 * s - 2, ' '); }, bytes(kMegabyte)},

        {"rar with packed files", kRar,
            [](uint32_t) {
                // The last file block has a packed size of 0, so the next header follows its own
                // header at once.
                return D::rar4({5000, 300, 0});
            },
            wholeFile(true)},
        {"rar block of header size 0", kRar,
            [](uint32_t) {
                // A header size of 0 would not move the walk on, so it ends there: 7 bytes of
                // marker and 13 of main header make 20, and the end block is not counted.
                return D::rar({{0x73, 13}, {0x74, 0}, {0x7B, 7}});
            },
            bytes(20, true)},
        {"rar of a block of an unknown type", kRar,
            [](uint32_t) {
                // One unknown type refuses the whole file, even after a valid main header.
                return D::rar({{0x73, 13}, {0x60, 20}});
            },
            refused()},
        {"rar 5", kRar,
            [](uint32_t) {
                return Bytes{'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00, 0x33, 0x92, 0xB5, 0xE5, 0x0A, 0x01};
            },
            refused()},
        {"rar marker alone", kRar, [](uint32_t) { return D::rar({}); }, bytes(7, true)},
        {"rar packed size past the area", kRar, [](uint32_t) { return D::rar4({0x7FFFFFFF}); },
            [](uint32_t s, const Bytes&) -> std::optional<Expected> {
                // The packed size claims about 2 GB, so the length is held to the area's end, 3900
                // sectors on from the file's start, and the file is still jumped over.
                return Expected{(kArea - kAt) * s, true};
            }},
        {"rar whose walk fails a read", kRar,
            [](uint32_t s) {
                // Marker, main header and file header take 60 bytes, so the next header begins at
                // 60 + 70 × s, inside the sector that fails.
                return D::rar4({uint32_t(70 * s), 100});
            },
            [](uint32_t s, const Bytes&) -> std::optional<Expected> {
                // The length counts everything up to the header that could not be read: 60 + 70 ×
                // 512 = 35900 at 512-byte sectors. The block of 100 packed bytes adds nothing.
                return Expected{7 + 13 + 40 + 70 * s, true};
            },
            kAt, {}, [](uint32_t) { return 70; }},

        {"rtf text", kRtf, [](uint32_t) { return text(700, "{\\rtf1 {\\b bold} text}"); },
            [](uint32_t, const Bytes& f) -> std::optional<Expected> {
                // The body's outer brace is its 22nd character and the filler holds none, so the
                // size is 22 although the text goes on to 700 bytes.
                return Expected{std::string(f.begin(), f.end()).rfind('}') + 1};
            }},
        {"rtf text over sectors up to one holding a zero", kRtf,
            [](uint32_t s) {
                Bytes b = text(3 * s + 10, "{\\rtf1 x}");
                // The brace lands at offset 3 × s + 10, just before the zero that ends the text,
                // which makes 3 × s + 11 bytes: 1547 at 512-byte sectors.
                b.push_back('}');
                b.push_back(0);
                return b;
            },
            [](uint32_t s, const Bytes&) -> std::optional<Expected> { return Expected{3 * s + 11}; }},
        {"rtf text without a zero stops at the maximum size", kRtf, [](uint32_t) { return text(kMegabyte + 9000); },
            bytes(kMegabyte)},
        {"rtf text without a zero stops at the area's end", kRtf, [](uint32_t s) { return text(10 * s); }, sectors(3),
            kArea - 3},
        {"rtf text stops at a failed read", kRtf, [](uint32_t s) { return text(100 * s); }, sectors(64), kAt, {},
            [](uint32_t) { return 70; }},
        {"rtf empty text", kRtf,
            [](uint32_t) {
                // The zero comes first, so the text is empty and the braces behind it do not
                // count.
                return Bytes{0, '{', '}'};
            },
            refused()},
        {"rtf with no maximum size", kRtf, [](uint32_t) { return text(100); }, refused(), kAt, {}, {}, 0},

        {"office document", kMso,
            [](uint32_t) {
                // One FAT sector addresses 128 sectors and the header is one more, hence 129 × 512
                // = 66048 bytes. The size does not depend on where the directory lies.
                return D::compoundFile(1, 2, {"Root Entry", "WordDocument", "SummaryInformation"});
            },
            bytes(129 * 512, false, "doc")},
        {"office workbook", kMso,
            [](uint32_t) {
                // Directory sector 0 is the one right behind the header, the lowest place it can
                // have.
                return D::compoundFile(3, 0, {"Root Entry", "Workbook"});
            },
            bytes(385 * 512, false, "xls")},
        {"office presentation", kMso,
            [](uint32_t) {
                return D::compoundFile(1, 1, {"Root Entry", "PowerPoint Document", "Pictures"});
            },
            bytes(129 * 512, false, "ppt")},
        {"office names past the fourth entry", kMso,
            [](uint32_t) {
                // A 512-byte directory sector holds four entries of 128 bytes, so the fifth name
                // is not looked at; with no known name among the four, the extension is ppt.
                return D::compoundFile(1, 1, {"Root Entry", "A", "B", "C", "WordDocument"});
            },
            bytes(129 * 512, false, "ppt")},
        {"office of 4096-byte sectors", kMso,
            [](uint32_t) {
                // A FAT sector of 4096 bytes holds 1024 entries, so the size is 2049 × 4096 =
                // 8392704 bytes. It is far above the 1 MB maximum of the case, which does not
                // limit this size.
                return D::compoundFile(2, 1, {"Root Entry", "Workbook"}, 12);
            },
            bytes((2 * 1024 + 1) * 4096, false, "xls")},
        {"office directory without the root", kMso,
            [](uint32_t) {
                // The root has to be the first entry; finding it second is not enough.
                return D::compoundFile(1, 1, {"Data", "Root Entry"});
            },
            refused()},
        {"office directory past the area", kMso,
            [](uint32_t) {
                // The directory begins (8 + 1) × 512 = 4608 bytes into the file, which from the
                // area's last block is past the end at both sector sizes. Its bytes are put on the
                // device all the same, so only the area's limit can refuse it.
                return D::compoundFile(1, 8, {"Root Entry", "Workbook"});
            },
            refused(), kArea - 1},

        {"indesign book", kIndd,
            [](uint32_t) { return D::indesign(page(3, 10, 1, "BOOKBOOK"), page(3, 10, 1, "BOOKBOOK"), 10, {}); },
            bytes(40960, false, "indb")},
        {"indesign document, the second master page newer", kIndd,
            [](uint32_t) { return D::indesign(page(1, 2), page(2, 3), 3, {100}); }, bytes(4 * 4096)},
        {"indesign document, the first master page newer", kIndd,
            [](uint32_t) { return D::indesign(page(5, 3), page(4, 2), 3, {100}); }, bytes(4 * 4096)},
        {"indesign document, both of one sequence", kIndd,
            [](uint32_t) { return D::indesign(page(4, 2), page(4, 3), 3, {100}); }, bytes(4 * 4096)},
        {"indesign objects up to a zero header", kIndd,
            [](uint32_t) {
                // From 8192 the walk adds 36 + 100 and 36 + 5000, reaches a header of zeros at
                // 13364 and rounds up to 16384.
                return D::indesign(page(1, 2), page(1, 2), 2, {100, 5000});
            },
            bytes(16384)},
        {"indesign big-endian objects", kIndd,
            [](uint32_t) {
                // Here the lengths are stored big-endian: 8192 + 136 + 9036 = 17364, rounded up to
                // 20480. Read in the wrong order they would give quite different sizes.
                return D::indesign(page(1, 2, 2), page(1, 2, 2), 2, {100, 9000});
            },
            bytes(20480)},
        {"indesign object of length 0", kIndd,
            [](uint32_t) {
                // The walk must end at the object of length 0: 8192 + 36 = 8228, rounded up to
                // 12288. The changed byte spoils the identifier of the next header, so a walk that
                // went on would refuse the file.
                return withByte(D::indesign(page(1, 2), page(1, 2), 2, {0, 9000}), 8192 + 36, 0x01);
            },
            bytes(12288)},
        {"indesign master pages of two byte orders", kIndd,
            [](uint32_t) { return D::indesign(page(1, 2, 2), page(1, 2, 1), 2, {100}); }, refused()},
        {"indesign master pages of two file types", kIndd,
            [](uint32_t) { return D::indesign(page(1, 2, 1, "BOOKBOOK"), page(1, 2), 2, {100}); }, refused()},
        {"indesign second master page without the identifier", kIndd,
            [](uint32_t) { return withByte(D::indesign(page(1, 2), page(1, 2), 2, {100}), 4096 + 9, 0x00); },
            refused()},
        {"indesign contents header of another identifier", kIndd,
            [](uint32_t) { return withByte(D::indesign(page(1, 2), page(1, 2), 2, {100}), 8192 + 136, 0x01); },
            refused()},
        {"indesign contents header of a wrong second half", kIndd,
            [](uint32_t) { return withByte(D::indesign(page(1, 2), page(1, 2), 2, {100}), 8192 + 15, 0x00); },
            refused()},
        {"indesign contents past the area", kIndd,
            [](uint32_t) { return D::indesign(page(1, 2), page(1, 2), 2, {100000}); },
            [](uint32_t s, const Bytes&) -> std::optional<Expected> { return Expected{24 * 4096 / s * s}; }, kAt,
            [](uint32_t s) { return kAt + 24 * 4096 / s; }},

        {"outlook message", 39, [](uint32_t) { return D::outlookRecord(uint16_t(300), 12345); }, bytes(320)},
        {"outlook record whose length's repeat differs", 39, [](uint32_t) { return D::outlookRecord(300, 12345, 301); },
            refused()},
        {"outlook record of a long payload", 33, [](uint32_t) { return D::outlookRecord(0x10000, 7, 0); }, refused()},
    };
}

class DocumentValidatorTest : public ::testing::TestWithParam<std::tuple<DocumentCase, uint32_t>> {};

// Puts one file at its block, damages a sector if the case asks for it, and compares each reported
// field with the case's expectation.
TEST_P(DocumentValidatorTest, SizesTheFileByItsRule)
{
    const auto& [c, s] = GetParam();
    Bytes file = c.file(s);
    // An empty std::function tests as false, so cases that name no area get kArea.
    uint64_t area = c.areaSectors ? c.areaSectors(s) : kArea;
    CatalogueValidatorRig rig(s, area, 64);
    // Bytes past the area are not the file's: a walk that read them would go on.
    rig.put(area, Bytes(8 * s, 0x73));
    // Goes in after the bytes past the area, so a file that crosses the area's end lies over them.
    rig.put(c.atBlock, file);
    if (c.failingSector)
        rig.failSector(c.atBlock + c.failingSector(s));

    auto expected = c.expected(s, file);
    auto checked = rig.check(c.code, c.atBlock, c.defaultSizeMB);
    // A refused file has no size, jump or extension to compare, so the test ends with the answer.
    if (!expected) {
        EXPECT_EQ(checked.answer, Answer::No);
        return;
    }
    ASSERT_EQ(checked.answer, Answer::Yes);
    EXPECT_EQ(checked.foundSize, expected->size) << file.size() << "-byte file";
    EXPECT_EQ(checked.skipFileSize, expected->skipFileSize);
    // An RTF text's skipSize counts its graphics.
    if (c.code != kRtf) {
        // Whole sectors, rounded down: the PDF of 3006 bytes jumps 5 sectors of 512 bytes, but 0
        // of 4096.
        EXPECT_EQ(checked.skipSize, expected->skipFileSize ? checked.foundSize / s : 0);
    }
    EXPECT_EQ(checked.extension, expected->extension);
}

INSTANTIATE_TEST_SUITE_P(Files, DocumentValidatorTest,
    ::testing::Combine(::testing::ValuesIn(documentCases()), ::testing::Values(512u, 4096u)),
    [](const auto& info) { return caseName(std::get<0>(info.param).name, std::get<1>(info.param)); });

struct Graphic {
    std::string filename;
    int64_t width;
    int64_t height;
    // EXPECT_EQ over vectors of graphics needs the comparison; the default one compares name,
    // width and height.
    bool operator==(const Graphic&) const = default;
};

// Turns the Volume's list into plain values the test can compare. A list that does not exist reads
// the same as an empty one.
std::vector<Graphic> graphicsOf(Volume& v)
{
    std::vector<Graphic> out;
    for (size_t i = 0; v.rtfdArray && i < v.rtfdArray->count(); ++i) {
        DictRef d = v.rtfdArray->objectAtIndex(i).dict();
        out.push_back({d->stringForKey("RTF Graphics Object Filename"), d->int64ForKey("RTF Graphics Object Width"),
            d->int64ForKey("RTF Graphics Object Height")});
    }
    return out;
}

// The brace added at the end is the last byte, so the size expected for such a text is its whole
// length.
Bytes rtfd(std::string_view body)
{
    std::string t = "{\\rtf1\\ansi\n" + std::string(body) + "\n}";
    return Bytes(t.begin(), t.end());
}

// The graphics an RTFD text names are left in the Volume for the hit handling, and stay there
// through the next texts that name none.
TEST(DocumentValidatorsTest, AnRtfdTextLeavesItsGraphicsForTheHitHandling)
{
    for (uint32_t s : {512u, 4096u}) {
        SCOPED_TRACE(s);
        CatalogueValidatorRig rig(s, 1000);
        Volume& v = rig.volume();
        // Two of the seven entries survive. The others fall out for a lower-case repeat of the
        // first, the extension pdf, a width without a number, a name without an extension, and a
        // missing height.
        rig.put(10,
            rtfd("{{\\NeXTGraphic Pasted Graphic.tiff \\width2880 \\height1920\n}\xac}"
                 "{{\\nextgraphic Pasted Graphic.tiff \\width2880 \\height1920\n}\xac}"
                 "{{\\NeXTGraphic chart.pdf \\width400 \\height400\n}\xac}"
                 "{{\\NeXTGraphic dir\\\\photo.JPG \\width-41 \\height6013\n}\xac}"
                 "{{\\NeXTGraphic short.png \\wid \\height400\n}\xac}"
                 "{{\\NeXTGraphic noext \\width400 \\height400\n}\xac}"
                 "{{\\NeXTGraphic two parts.gif \\width400\n}\xac}"));
        auto checked = rig.check(kRtf, 10, 1);
        ASSERT_EQ(checked.answer, Answer::Yes);
        // Sizes in the text are twentieths of a point: 2880 / 20 = 144 and 1920 / 20 = 96.
        // Division drops the fraction towards zero, so -41 becomes -2 and 6013 becomes 300. The
        // backslashes are gone from the second name.
        EXPECT_EQ(graphicsOf(v), (std::vector<Graphic>{{"Pasted Graphic.tiff", 144, 96}, {"dirphoto.JPG", -2, 300}}));
        EXPECT_EQ(checked.skipSize, 2u);
        EXPECT_TRUE(v.lookForRtfAttachments);
        EXPECT_FALSE(checked.skipFileSize);

        // A text that names no graphic counts the ones still held.
        v.setLookForRtfAttachments(false);
        rig.put(20, rtfd("plain"));
        checked = rig.check(kRtf, 20, 1);
        EXPECT_EQ(checked.foundSize, rtfd("plain").size());
        EXPECT_EQ(checked.skipSize, 2u);
        // The flag was cleared before this check, so it was set again because of the graphics
        // still held, not because of this text.
        EXPECT_TRUE(v.lookForRtfAttachments);

        // One whose graphics are all dropped empties the list.
        v.setLookForRtfAttachments(false);
        rig.put(30, rtfd("{{\\NeXTGraphic doc.pdf \\width20 \\height20\n}\xac}"));
        checked = rig.check(kRtf, 30, 1);
        // Unlike the plain text, this one does name a graphic, so the old list is replaced even
        // though nothing in it is kept.
        EXPECT_TRUE(graphicsOf(v).empty());
        EXPECT_EQ(checked.skipSize, 0u);
        EXPECT_FALSE(v.lookForRtfAttachments);
    }
}

// The match is exact: lower case, upper case and a capital first letter are accepted for each
// extension, while other mixtures such as bMp, and a trailing space, are not.
TEST(DocumentValidatorsTest, RtfGraphicsOfTheListedExtensionsOnly)
{
    for (const char* e : {"bmp", "Bmp", "BMP", "jpg", "JPG", "Jpg", "jpeg", "JPEG", "Jpeg", "png", "PNG", "Png", "tif",
             "TIF", "Tif", "tiff", "TIFF", "Tiff", "gif", "GIF", "Gif"})
        EXPECT_TRUE(DocumentValidators::isSupportedRTFGraphic(e)) << e;
    for (const char* e : {"pdf", "bMp", "JPg", "heic", "", "tiff "})
        EXPECT_FALSE(DocumentValidators::isSupportedRTFGraphic(e)) << e;
}

// One identifier with the end of the name and of the folder path it must lead to.
struct RecordIdCase {
    uint32_t id;
    const char* name;
    const char* folders;
};

// Every member names its records under its own folder; the identifier picks the last two.
TEST(DocumentValidatorsTest, OutlookRecordsAreNamedAndFiledByTheirIdentifiers)
{
    // Identifiers on both sides of a folder change: 999999 still lies under 0M, and 1000000 opens
    // 1M with 0K. For 1234567 the millions give 1M and the next three digits 234K. The last row is
    // the largest 32-bit number.
    const RecordIdCase ids[] = {
        {12345, "_12345", "/0T/0B/0M/12K"},
        {999999, "_999999", "/0T/0B/0M/999K"},
        {1000000, "_1000000", "/0T/0B/1M/0K"},
        {1234567, "_1234567", "/0T/0B/1M/234K"},
        {999999999, "_999999999", "/0T/0B/999M/999K"},
        {3000000000u, "_3000000000", "/0T/0B/3M/0K"},
        {4294967295u, "_4294967295", "/0T/0B/4M/294K"},
    };
    auto members = OutlookRecordValidators::members();
    ASSERT_EQ(members.size(), 15u);
    for (const auto& member : members) {
        SCOPED_TRACE(member.typeOfFile);
        for (uint32_t s : {512u, 4096u}) {
            CatalogueValidatorRig rig(s, 100);
            for (const auto& c : ids) {
                // Every record has the same length and goes to the same block, so it fully
                // replaces the one before and the rig can be reused.
                rig.put(10, D::outlookRecord(uint16_t(300), c.id));
                auto checked = rig.check(member.typeOfFile, 10);
                ASSERT_EQ(checked.answer, Answer::Yes);
                EXPECT_EQ(checked.foundSize, 320u);
                EXPECT_FALSE(checked.skipFileSize);
                // The member gives the prefix and the record the rest, so identifier 12345 under
                // the prefix x00 is named x00_12345.
                EXPECT_EQ(checked.foundName, std::string(member.prefix) + c.name);
                EXPECT_EQ(checked.foundParentPath,
                    "Office 2011 Identities/Main Identity/Data Records/" + std::string(member.folder) + c.folders);
            }
        }
    }
    // Fixes the order of the list too: the message records must stay at index 7.
    EXPECT_EQ(members[7].prefix, "x00");
    EXPECT_EQ(members[7].folder, "Messages");
    EXPECT_EQ(CatalogueCodeTable::entryFor(39).validator, "checkOlk14MessageFileAtBlock");
}

TEST(DocumentValidatorsTest, AStopRequestEndsTheWalksWithinOneStep)
{
    for (uint32_t s : {512u, 4096u}) {
        SCOPED_TRACE(s);
        // The RTF text stops after the window in which the stop came.
        CatalogueValidatorRig rig(s, 2000);
        // The text holds no zero, so without the stop the walk would read on through later
        // windows.
        rig.put(10, text(300 * s));
        // The request is raised after the first read has returned its data, so the walk can only
        // notice it before its next read. The callback refers to the rig and must not outlive it.
        rig.device().setAfterRead([&](int) { rig.volume().stopTreeThread = true; });
        auto checked = rig.check(kRtf, 10, 1);
        EXPECT_EQ(checked.answer, Answer::Yes);
        // The first read covers a single sector, and what was read before the stop still counts as
        // text.
        EXPECT_EQ(checked.foundSize, s);
        EXPECT_EQ(rig.device().reads(), 1);

        // The ZIP search reads no further window and takes its fallback length.
        CatalogueValidatorRig zip(s, 2000);
        // The end record lies at sector 200, beyond the first window of 63, so the one permitted
        // read cannot find it.
        zip.put(10, D::zip(200 * s));
        zip.device().setAfterRead([&](int) { zip.volume().stopTreeThread = true; });
        checked = zip.check(kZip, 10, 1);
        // The fallback is the smaller of the maximum size and the room left in the area. At
        // 512-byte sectors 1989 × 512 = 1018368 is below 1 MB and wins; at 4096 the maximum does.
        EXPECT_EQ(checked.foundSize, kMegabyte < (2000 - 11) * s ? kMegabyte : (2000 - 11) * s);
        EXPECT_FALSE(checked.skipFileSize);
        EXPECT_EQ(zip.device().reads(), 1);
    }
}

// A Volume whose sector size the reads refuse (a damaged record): nothing is read, and no
// search divides by it.
TEST(DocumentValidatorsTest, ASectorSizeTheReadsRefuseReadsNothing)
{
    // The list needs one element type, so the literal 39 is written unsigned to match the
    // constants.
    for (uint32_t code : {kZip, kRar, kPdf, kRtf, kMso, kIndd, 39u}) {
        SCOPED_TRACE(code);
        CatalogueValidatorRig rig(512, 100);
        // The same bytes serve every code, since no validator should get as far as reading them.
        rig.put(10, D::zip(3000));
        // Set only after the rig was built and filled with sectors of 512 bytes, so the zero
        // reaches the validators but not the layout.
        rig.volume().setU32BytesInSector(0);
        auto checked = rig.check(code, 10, 1);
        // Only the absence of reads and of a jump is required here; the answer is not compared.
        EXPECT_EQ(rig.device().reads(), 0);
        EXPECT_FALSE(checked.skipFileSize);
    }
}

} // namespace
