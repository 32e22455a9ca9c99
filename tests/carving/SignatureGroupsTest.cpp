// The signature groups: grouping by offset and length, equal headers merged, the key of a
// group at a sector with the "ID" rule, and the bytes a window holds for its last units.
#include "BTreeTableClassSig.h"
#include "CarvingRig.h"
#include "CarvingWindows.h"
#include "LogCapture.h"
#include "Sig.h"
#include "SignatureGroupLookup.h"
#include "SignatureGroups.h"

#include <gtest/gtest.h>

namespace {

// Owns the Sigs that sig() hands out as bare pointers. It is never cleared, so those pointers stay
// valid for all the tests.
std::vector<std::shared_ptr<Sig>> keep;

Sig* sig(const char* extension, uint16_t offset, uint8_t length, uint64_t header)
{
    auto s = std::make_shared<Sig>();
    s->setExtension(extension);
    s->setOffset(offset);
    s->setHeaderLength(length);
    s->setHeader(header);
    keep.push_back(s);
    return s.get();
}

std::vector<SignatureGroups::Group> grouped(const std::vector<Sig*>& sigs)
{
    // Static so that the array outlives the call that reads the groups from it. The next call
    // replaces it, so finish with one result before asking for another.
    static ArrayRef groups;
    groups = Array::make();
    SignatureGroups::add(sigs, *groups);
    return SignatureGroups::groupsOf(*groups);
}

// A miss becomes "-", so a failed lookup shows as a plain mismatch instead of a null dereference.
std::string found(ItemTypeSig* item)
{
    return item ? item->sig()->extension() : "-";
}

TEST(SignatureGroups, EqualHeadersShareOneEntryAndTheLaterJoinTheFirstsExtras)
{
    Sig* zip = sig("zip", 0, 4, 0x504B0304);
    Sig* docx = sig("docx", 0, 4, 0x504B0304);
    Sig* xlsx = sig("xlsx", 0, 4, 0x504B0304);
    auto groups = grouped({zip, docx, xlsx});
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(found(groups[0].tree->retrieveKeyField(0x504B0304)), "zip");
    // Only the first Sig gets a tree entry; the others are reachable through its extras, in the
    // order they were given.
    ASSERT_EQ(zip->extraExts().size(), 2u);
    EXPECT_EQ(zip->extraExts()[0]->extension(), "docx");
    EXPECT_EQ(zip->extraExts()[1]->extension(), "xlsx");
}

TEST(SignatureGroups, OneGroupPerOffsetAndLengthInTheOrderOfFirstAppearance)
{
    // "a" and "d" share offset 4 and length 4, "b" and "e" share 0 and 2, and "c" stands alone
    // with 0 and 3: five Sigs, three groups.
    auto groups = grouped({sig("a", 4, 4, 0x66747970), sig("b", 0, 2, 0x4241), sig("c", 0, 3, 0x4241),
        sig("d", 4, 4, 0x6D6F6F76), sig("e", 0, 2, 0x1234)});
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ((std::pair(groups[0].offset, groups[0].length)), (std::pair(4, 4)));
    EXPECT_EQ((std::pair(groups[1].offset, groups[1].length)), (std::pair(0, 2)));
    EXPECT_EQ((std::pair(groups[2].offset, groups[2].length)), (std::pair(0, 3)));
    // The same value in two lengths is looked up in both groups.
    EXPECT_EQ(found(groups[1].tree->retrieveKeyField(0x4241)), "b");
    EXPECT_EQ(found(groups[2].tree->retrieveKeyField(0x4241)), "c");
    EXPECT_EQ(found(groups[0].tree->retrieveKeyField(0x6D6F6F76)), "d");
}

TEST(SignatureGroups, HeadersOfLengthZeroAndEmptySelectionsMakeNoGroup)
{
    LogCapture log;
    EXPECT_TRUE(grouped({sig("any", 0, 0, 0)}).empty());
    // The Sig of length zero is passed over with one log line. This is checked before the empty
    // selection is tried, so the line belongs to the first call.
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(grouped({}).empty());
}

TEST(SignatureGroups, TheGroupRecordsCarryTheirKeys)
{
    ArrayRef groups = Array::make();
    SignatureGroups::add({sig("pdf", 0, 4, 0x25504446)}, *groups);
    ASSERT_EQ(groups->count(), 1u);
    DictRef record = groups->items()[0].dict();
    EXPECT_EQ(record->int64ForKey("Signature Offset"), 0);
    EXPECT_EQ(record->int64ForKey("Signature Header Length"), 4);
    EXPECT_TRUE(record->objectForKey("Signature BTree").objectAs<BTreeTableClassSig>());
}

TEST(SignatureGroups, SigsOfTheSelectionByMethod)
{
    ArrayRef selection =
        selected({photoType("jpg"), catalogueType("pdf", 0, 4, 0x25504446), catalogueType("txt", 0, 2, 1, 0)});
    // An entry of the wrong kind in the selection must add nothing to either result below.
    selection->addObject("not a node");
    LogCapture log;
    // With true the photo type is included as well; with false only the two catalogue types
    // remain, still in the order of the selection.
    EXPECT_EQ(SignatureGroups::sigsOf(selection, true).size(), 3u);
    auto others = SignatureGroups::sigsOf(selection, false);
    ASSERT_EQ(others.size(), 2u);
    EXPECT_EQ(others[0]->extension(), "pdf");
    EXPECT_EQ(others[1]->extension(), "txt");
    EXPECT_EQ(log.lines().size(), 2u);
}

// One reading of a key: the buffer index of the sector's first byte, the group's offset and
// length, and the key expected, or nullopt where none can be read.
struct KeyCase {
    const char* name;
    size_t at;
    int offset;
    int length;
    std::optional<uint64_t> key;
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

class KeyRule : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyRule, TakesTheBigEndianBytesAtTheOffsetFromTheSectorsFirstByte)
{
    // Each byte holds the low eight bits of its own index, so the key tells where it was read
    // from. For FarOffset, 512 + 1024 = 1536 = 6 * 256, hence the bytes 00 01 02 03.
    std::vector<uint8_t> bytes(4096);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i);
    const KeyCase& c = GetParam();
    EXPECT_EQ(SignatureGroupLookup::keyAt(bytes, c.at, c.offset, c.length), c.key);
}

// The buffer has 4096 bytes: eight from 4088 end exactly at its end, while from 4089 they would
// reach 4097 and give no key. Length zero is not a failure but the key 0.
INSTANTIATE_TEST_SUITE_P(Groups, KeyRule,
    ::testing::Values(KeyCase{"OneByte", 512, 0, 1, 0x00}, KeyCase{"TwoBytes", 0, 0x10, 2, 0x1011},
        KeyCase{"EightBytes", 0, 8, 8, 0x08090A0B0C0D0E0Full}, KeyCase{"FarOffset", 512, 1024, 4, 0x00010203},
        KeyCase{"LengthZero", 0, 5, 0, 0}, KeyCase{"LastByteInTheBuffer", 4088, 0, 8, 0xF8F9FAFBFCFDFEFFull},
        KeyCase{"PastTheBuffer", 4089, 0, 8, std::nullopt}, KeyCase{"LongerThanEight", 0, 0, 9, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SignatureGroups, IdIsOfferedOncePerSectorWhateverItsFirstBytes)
{
    auto groups = grouped({sig("mp3", 0, 2, 0x4944), sig("exe", 0, 2, 0x4D5A)});
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_TRUE(groups[0].holdsId);
    // The sector begins with "MZ", the header of "exe", so an answer of "mp3" can only come from
    // the "ID" rule.
    std::vector<uint8_t> sector(512, 0);
    sector[0] = 'M';
    sector[1] = 'Z';
    SignatureGroupLookup lookup;
    lookup.startSector();
    EXPECT_EQ(found(lookup.retrieve(groups[0], sector, 0)), "mp3");
    EXPECT_EQ(found(lookup.retrieve(groups[0], sector, 0)), "exe") << "the retry takes the sector's own bytes";
    // A new start makes "ID" available again; without it the lookup would go on with the sector's
    // own bytes.
    lookup.startSector();
    EXPECT_EQ(found(lookup.retrieve(groups[0], sector, 0)), "mp3");
    // Without "ID" in it, the group is keyed by the bytes alone.
    auto plain = grouped({sig("exe", 0, 2, 0x4D5A)});
    EXPECT_FALSE(plain[0].holdsId);
    lookup.startSector();
    EXPECT_EQ(found(lookup.retrieve(plain[0], sector, 0)), "exe");
}

TEST(SignatureGroups, AWindowHoldsTheKeysOfItsLastUnitFromTheDevice)
{
    const uint64_t sectors = 200;
    std::vector<uint8_t> disk(sectors * 512);
    // 13 * 512 is a multiple of 256, so i * 13 alone would repeat in every sector. Adding the
    // sector number makes neighbouring sectors differ, and a read from the wrong one fails.
    for (size_t i = 0; i < disk.size(); ++i)
        disk[i] = uint8_t(i * 13 + i / 512);
    CarvingRig rig(disk);
    // Runs once with the smallest chunk and once with 1 MiB, since the window's contents must not
    // depend on the chunk size.
    for (uint64_t chunk : {uint64_t(1), uint64_t(1) << 20}) {
        CarvingWindows windows(rig.volume(), {0, 1, sectors}, chunk);
        // Unit 39 is the window's last; its key at offset 1024, 8 bytes, lies in units 41 and 42.
        CarvingWindows::Window w = windows.window(40, sectors);
        ASSERT_EQ(w.read, CarvingWindows::Read::Ok);
        uint64_t want = 0;
        // Builds the expected key from the disk itself, first byte highest. Unit 39 of a window
        // starting at 40 is sector 79, so its key starts at sector 81.
        for (size_t k = 0; k < 8; ++k)
            want = want << 8 | disk[(40 + 39) * 512 + 1024 + k];
        EXPECT_EQ(SignatureGroupLookup::keyAt(w.bytes, 39 * 512, 1024, 8), want) << "chunk " << chunk;
    }
    // At the area's end the bytes after it are zeros, not the next partition's.
    CarvingWindows windows(rig.volume(), {0, 1, 120}, 1);
    // The area ends at sector 120 but the disk goes on to 200. The last unit is sector 119, so its
    // key would start in sector 121, where the disk does have other bytes.
    CarvingWindows::Window w = windows.window(80, 120);
    ASSERT_EQ(w.read, CarvingWindows::Read::Ok);
    EXPECT_EQ(SignatureGroupLookup::keyAt(w.bytes, 39 * 512, 1024, 8), 0u);
    // The last unit itself still lies inside the area and must hold the device's bytes, not the
    // filling.
    EXPECT_EQ(w.bytes[39 * 512], disk[119 * 512]);
}

} // namespace
