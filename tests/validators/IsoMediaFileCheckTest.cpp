// The QuickTime and ISO base-media rules: the seven header tests and the atom walk with
// each class's end rules.
#include "ByteBuilder.h"
#include "MediaFiles.h"
#include "ValidatorTest.h"

#include <functional>
#include <map>

namespace {

// The order matters: finders() walks this list and its result is compared as a vector, so a case
// that names several classes must list them in this order.
const char* const kClasses[] = {"MovFileCheck", "Mp4FileCheck", "M4aFileCheck", "M4bFileCheck", "M4vFileCheck",
    "ThreeGpFileCheck", "ThreeGTwoFileCheck"};

ByteBuilder ftyp(std::string_view brand, uint32_t size = 24)
{
    // The fields come to 4 + 4 + 4 + 4 + 4 + 4 = 24 bytes, so the default size needs no padding; a
    // larger one pads the atom until the next begins exactly at size. The brand must be four
    // characters to keep the later fields in place, and it lies at offset 8.
    ByteBuilder b;
    b.be32(size).text("ftyp").text(brand).be32(0x200).text("isom").text("mp41");
    b.padTo(size);
    return b;
}

// An atom of type with size in its size field and data bytes after its header.
ByteBuilder& atom(ByteBuilder& b, std::string_view type, uint32_t size, size_t data)
{
    // Nothing ties size to data. A well-formed atom passes data = size - 8, because the size field
    // counts the 8-byte header; the end-rule cases below pass mismatched values to claim far more
    // than is written.
    return b.be32(size).text(type).busy(data);
}

class IsoMediaTest : public ValidatorTest {
protected:
    // Which of the seven classes find a file at the start of bytes.
    std::vector<std::string> finders(const std::vector<uint8_t>& bytes)
    {
        std::vector<std::string> found;
        for (const char* className : kClasses)
            if (carveFile(className, bytes))
                found.push_back(className);
        return found;
    }
    // The length each of the seven classes gives (absent when its header test says no).
    std::map<std::string, uint64_t> lengths(const DiskImage& image)
    {
        // A class that accepts the header but gives length 0 still gets an entry, so the maps tell
        // "found with length 0" from "refused".
        std::map<std::string, uint64_t> out;
        for (const char* className : kClasses)
            if (auto length = carve(className, image, kFileOffset))
                out[className] = *length;
        return out;
    }
    std::map<std::string, uint64_t> lengths(const std::vector<uint8_t>& file)
    {
        DiskImage image(0);
        image.put(kFileOffset, file);
        return lengths(image);
    }
};

using Names = std::vector<std::string>;

TEST_F(IsoMediaTest, EachClassFindsItsOwnBrandAndFirstAtoms)
{
    // Apart from the brand cases, each file changes one thing about the first or second atom. The
    // paired cases show that the 3GP class accepts an unknown second atom and a first size of 7,
    // both of which the M4A class refuses.
    struct {
        const char* name;
        std::vector<uint8_t> file;
        Names found;
    } cases[] = {
        {"qt brand", MediaFiles::isoMedia("qt  ", 1000), {"MovFileCheck"}},
        {"isom brand", MediaFiles::isoMedia("isom", 1000), {"Mp4FileCheck"}},
        {"M4A brand", MediaFiles::isoMedia("M4A ", 1000), {"M4aFileCheck"}},
        {"M4B brand", MediaFiles::isoMedia("M4B ", 1000), {"M4bFileCheck"}},
        {"M4V brand", MediaFiles::isoMedia("M4V ", 1000), {"M4vFileCheck"}},
        {"3gp brand", MediaFiles::isoMedia("3gp4", 1000), {"ThreeGpFileCheck"}},
        {"3g2 brand", MediaFiles::isoMedia("3g2a", 1000), {"ThreeGTwoFileCheck"}},
        {"a movie atom first",
            [] {
                // No ftyp at all: a leading moov is enough for the MOV class, while the same
                // layout led by free is found by none of the seven.
                ByteBuilder b;
                atom(b, "moov", 16, 8);
                return atom(b, "mdat", 8, 0).take();
            }(),
            {"MovFileCheck"}},
        {"free first",
            [] {
                ByteBuilder b;
                atom(b, "free", 16, 8);
                return atom(b, "mdat", 8, 0).take();
            }(),
            {}},
        {"an unknown second atom",
            [] {
                ByteBuilder b = ftyp("M4A ");
                return atom(b, "junk", 8, 0).take();
            }(),
            {}},
        {"an unknown second atom after 3gp",
            [] {
                ByteBuilder b = ftyp("3gp4");
                return atom(b, "junk", 8, 0).take();
            }(),
            {"ThreeGpFileCheck"}},
        {"a first atom of 7 bytes",
            [] {
                ByteBuilder b = ftyp("M4A ", 24);
                // Only the size field is overwritten, with a value smaller than the 8-byte atom
                // header; the brand and the rest of the 24 bytes stay valid.
                b.putBE32(0, 7);
                return b.take();
            }(),
            {}},
        {"a first 3gp atom of 7 bytes",
            [] {
                ByteBuilder b = ftyp("3gp4", 24);
                b.putBE32(0, 7);
                return b.take();
            }(),
            {"ThreeGpFileCheck"}},
        {"a first atom of 1 MiB",
            [] {
                // The padding puts mdat exactly 1 MiB in, so the second atom is a known one and
                // only the first size is on trial. 0x100000 is still accepted and 0x100001 is not.
                ByteBuilder b = ftyp("qt  ", 0x100000);
                return atom(b, "mdat", 8, 0).take();
            }(),
            {"MovFileCheck"}},
        {"a first atom past 1 MiB",
            [] {
                ByteBuilder b = ftyp("qt  ", 0x100001);
                return atom(b, "mdat", 8, 0).take();
            }(),
            {}},
    };
    for (auto& c : cases)
        EXPECT_EQ(finders(c.file), c.found) << c.name;
}

// All classes over one file; the classes refuse each other's brands, so each case is run
// with the brand of each class.
std::map<std::string, uint64_t> expect(uint64_t mov, uint64_t mp4, uint64_t m4a, uint64_t others)
{
    // The last argument serves four classes, M4B, M4V, 3GP and 3G2, which give equal lengths in
    // every case of the end-rule table.
    return {{"MovFileCheck", mov}, {"Mp4FileCheck", mp4}, {"M4aFileCheck", m4a}, {"M4bFileCheck", others},
        {"M4vFileCheck", others}, {"ThreeGpFileCheck", others}, {"ThreeGTwoFileCheck", others}};
}

// One brand for each entry of kClasses. A brand missing here would leave its class out of the
// collected map and fail every end-rule case.
const char* const kBrands[] = {"qt  ", "isom", "M4A ", "M4B ", "M4V ", "3gp4", "3g2a"};

TEST_F(IsoMediaTest, TheEndRulesDifferByClass)
{
    // Lengths come from the size fields, not from the bytes present: 24 + 0x90000000 gives
    // 0x90000018 although only 100 data bytes follow. A walk that reaches 9,000 gives 0 for MOV
    // and MP4 and a bare 512 for the others, whereas 24 + 10,216 = 10,240 gives every class the
    // total plus 512. Where the total passes the 32-bit range, MP4 and the last four give
    // 0x3C00200, which is 60 MiB + 512.
    struct {
        const char* name;
        // The file after its 24-byte ftyp.
        std::function<void(ByteBuilder&)> atoms;
        std::map<std::string, uint64_t> length;
    } cases[] = {
        {"9,000 bytes of known atoms", [](ByteBuilder& b) { atom(b, "mdat", 8976, 8968); }, expect(0, 0, 512, 512)},
        {"10,240 bytes", [](ByteBuilder& b) { atom(b, "mdat", 10216, 10208); },
            expect(10240 + 512, 10240 + 512, 10240 + 512, 10240 + 512)},
        // MOV steps 8 bytes over a zero-size atom and goes on.
        {"a zero-size atom",
            [](ByteBuilder& b) {
                // The walk stands at 24 + 20,000 = 20,024 when it meets the zero size. MOV goes on
                // to 20,032 and adds moov's 1,000 for 21,032; the other classes stop at 20,024.
                atom(b, "mdat", 20000, 19992);
                atom(b, "free", 0, 0);
                atom(b, "moov", 1000, 992);
            },
            expect(21032 + 512, 20024 + 512, 20024 + 512, 20024 + 512)},
        // MOV and M4A drop the atom that took the total past 0xFFFFFFF0.
        {"an atom of 0xFFFFFFF0 bytes", [](ByteBuilder& b) { atom(b, "mdat", 0xFFFFFFF0, 100); },
            expect(24, 0x3C00200, 24 + 512, 0x3C00200)},
        {"an atom of 0x90000000 bytes", [](ByteBuilder& b) { atom(b, "mdat", 0x90000000, 100); },
            expect(0x90000018 + 512, 0x90000018 + 512, 0x90000018 + 512, 0x90000018 + 512)},
        // A 64-bit size: size field 1, the size after the type.
        {"an mdat of 64-bit size",
            [](ByteBuilder& b) {
                // The 64-bit size counts its own 16-byte header: 16 + 100,000 = 100,016. With ftyp
                // and moov that makes 24 + 100,016 + 1,000 = 101,040.
                b.be32(1).text("mdat").be32(0).be32(100016).busy(100000);
                atom(b, "moov", 1000, 992);
            },
            expect(101040 + 512, 101040 + 512, 101040 + 512, 101040 + 512)},
        {"an mdat of 64-bit size past 4 GiB",
            [](ByteBuilder& b) { b.be32(1).text("mdat").be32(1).be32(16).busy(100000); },
            expect(24, 0x3C00200, 24 + 512, 0x3C00200)},
    };
    for (auto& c : cases) {
        // Each brand is accepted by one class, so seven runs fill seven entries. insert() keeps an
        // entry already there, so a class that accepted a second brand with another length would
        // go unnoticed here; the finder test above covers that.
        std::map<std::string, uint64_t> got;
        for (const char* brand : kBrands) {
            ByteBuilder b = ftyp(brand);
            c.atoms(b);
            auto found = lengths(b.take());
            got.insert(found.begin(), found.end());
        }
        EXPECT_EQ(got, c.length) << c.name;
    }
}

TEST_F(IsoMediaTest, Mp4EndsBeforeAnFtypThatDoesNotStartAt64KBoundaries)
{
    for (uint32_t second : {65536u, 65544u}) {
        SCOPED_TRACE(second);
        ByteBuilder b = ftyp("isom");
        // The sizes make the second ftyp land exactly at second: 24 + (65,544 - 24) = 65,544.
        // There the walk ends in front of it, but at 65,536 it passes over it and runs to the end
        // of the file.
        atom(b, "mdat", second - 24, second - 32);
        b.bytes(ftyp("isom").data());
        atom(b, "mdat", 20000, 19992);
        auto file = b.take();
        EXPECT_EQ(carveFile("Mp4FileCheck", file), (second == 65536 ? file.size() : second) + 512);
    }
}

TEST_F(IsoMediaTest, AtomHeadersAcrossTheWindowEndAreReadWhole)
{
    // The 8-byte header is cut at a different place each time: 65530 splits the type, 65532 falls
    // between size and type, 65533 splits the size field three to one, and 65535 leaves a single
    // byte in the first 64 KB.
    for (uint64_t next : {65530u, 65532u, 65533u, 65535u}) {
        ByteBuilder b = ftyp("qt  ");
        atom(b, "mdat", uint32_t(next - 24), next - 32);
        atom(b, "moov", 1000, 992);
        auto file = b.take();
        for (uint32_t bytesPerSector : {512u, 4096u}) {
            SCOPED_TRACE(testing::Message() << next << " " << bytesPerSector);
            EXPECT_EQ(carveFile("MovFileCheck", file, bytesPerSector), file.size() + 512);
            EXPECT_EQ(carveFile(
                          "M4aFileCheck",
                          [&] {
                              auto f = file;
                              // Three bytes turn "qt  " into "M4A ", as the fourth is a space in
                              // both, so the same atoms pass through the M4A walk.
                              f[8] = 'M';
                              f[9] = '4';
                              f[10] = 'A';
                              return f;
                          }(),
                          bytesPerSector),
                file.size() + 512);
        }
    }
}

TEST_F(IsoMediaTest, MovLogsWhereItsWalkStartsAndEachWindowAfter)
{
    auto file = MediaFiles::isoAtoms("qt  ", 100, 1000);
    EXPECT_EQ(carveFile("MovFileCheck", file, 4096), file.size() + 512);
    // The two sectors are 16 apart, and 16 × 4,096 is one window of 65,536 bytes. The whole log is
    // compared, so an extra line fails the test as well.
    EXPECT_EQ(log.lines(),
        (std::vector<std::string>{"mov size calc started at sect: 8", "mov size calc continued at sect: 24"}));
}

} // namespace
