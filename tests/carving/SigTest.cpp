/*
 * Checks how a Sig is copied, kept as an extra of another Sig, archived, and refused when its
 * archive is damaged. Whole Sigs start from sampleSig, go through mutableCopy, addToExtraExts or
 * archiveRoundTrip, and are compared by expectSameFields; that comparison leaves out the extras,
 * so each test asserts those itself. Damaged input comes from ForgedRecord, which writes
 * hand-picked keys under the class name "Sig". One test reads the raw property list instead,
 * because a round trip alone would not notice a changed key order or value type.
 */
#include "Array.h"
#include "KeyedArchiver.h"
#include "Sig.h"
#include "SigTestSupport.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <utility>
#include <vector>

namespace {

TEST(SigTest, CopyTakesEveryFieldButTheExtras)
{
    auto original = sampleSig();
    original->addToExtraExts(*sampleSig());
    auto copy = original->mutableCopy();
    expectSameFields(*copy, *original);
    EXPECT_TRUE(copy->extraExts().empty());
    EXPECT_EQ(original->extraExts().size(), 1u) << "the original keeps its list";
    // A change to the copy must not reach the original, which still has the "bmp" of sampleSig.
    copy->setExtension("tif");
    EXPECT_EQ(original->extension(), "bmp");
}

TEST(SigTest, AddToExtraExtsKeepsACopyOfTheSigAsItIsNow)
{
    Sig first;
    auto second = sampleSig();
    // Gives second an extra of its own before it is added, so the last check can tell that nested
    // extras are dropped rather than merely absent.
    second->addToExtraExts(Sig());
    first.addToExtraExts(*second);
    // Changed only after the adding: first must still hold the 1 << 63 from sampleSig, not 5,
    // which a shared pointer would show.
    second->setFoundSize(5);
    ASSERT_EQ(first.extraExts().size(), 1u);
    EXPECT_EQ(first.extraExts()[0]->foundSize(), 1ull << 63);
    EXPECT_TRUE(first.extraExts()[0]->extraExts().empty()) << "extras of extras are not carried";
}

TEST(SigTest, ArchiveRoundTripKeepsEveryArchivedField)
{
    // Leaves the sizes and the strings at their defaults, so the round trip also covers fields
    // that were never set.
    auto zeroSizes = std::make_shared<Sig>();
    zeroSizes->setHeaderLength(1);
    zeroSizes->setHeader(0xFF);
    auto id3 = std::make_shared<Sig>();
    id3->setHeaderLength(2);
    id3->setHeader(0x4944);
    id3->setDefaultSize(10);
    auto withExtras = sampleSig();
    withExtras->addToExtraExts(*id3);

    for (const auto& sig : {withExtras, zeroSizes, id3}) {
        UnarchiveResult result = archiveRoundTrip(sig);
        ASSERT_TRUE(result.ok()) << result.error;
        auto decoded = result.root.objectAs<Sig>();
        ASSERT_NE(decoded, nullptr);
        expectSameFields(*decoded, *sig);
        // Only withExtras goes in with an extra, so it is the one that shows the extras being left
        // behind.
        EXPECT_TRUE(decoded->extraExts().empty()) << "extras are not archived";
    }
}

// The keys of an archive's root object in the order written, with the kind of
// property-list value each has.
std::vector<std::pair<std::string, plist_type>> archivedKeys(const Value& root)
{
    const std::vector<uint8_t> archive = KeyedArchiver::archivedDataWithRootObject(root);
    plist_t plist = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(archive.data()), static_cast<uint32_t>(archive.size()), &plist);
    plist_t objects = plist_dict_get_item(plist, "$objects");
    uint64_t rootUid = 0;
    // The root entry of $top is a UID, and its number is the index of the root object in the
    // $objects array.
    plist_get_uid_val(plist_dict_get_item(plist_dict_get_item(plist, "$top"), "root"), &rootUid);
    plist_t object = plist_array_get_item(objects, static_cast<uint32_t>(rootUid));

    std::vector<std::pair<std::string, plist_type>> keys;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(object, &it);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        // The key is a fresh allocation the caller must free, while the value still belongs to the
        // plist. A null key marks the end of the dictionary.
        plist_dict_next_item(object, it, &key, &value);
        if (!key)
            break;
        // The $class entry is the archive format's own link to the class record, not a field of
        // the object.
        if (std::string(key) != "$class")
            keys.emplace_back(key, plist_get_node_type(value));
        free(key);
    }
    free(it);
    // Frees the whole tree, object included; the result holds only copied strings and type codes,
    // so it stays valid.
    plist_free(plist);
    return keys;
}

TEST(SigTest, ArchiveWritesTheKeysInOrderWithTheirTypes)
{
    // Strings show as UIDs because a keyed archive stores them in $objects and refers to them by
    // index. The vectors are compared element by element, so a swapped pair of keys fails as well
    // as a wrong type.
    const std::vector<std::pair<std::string, plist_type>> expected = {{"preInstalled", PLIST_BOOLEAN},
        {"skipFileSize", PLIST_BOOLEAN}, {"categoryID", PLIST_UINT}, {"category", PLIST_UID},
        {"typeOfFile", PLIST_UINT}, {"software", PLIST_UID}, {"extension", PLIST_UID}, {"offset", PLIST_UINT},
        {"headerLength", PLIST_UINT}, {"header", PLIST_UINT}, {"defaultSize", PLIST_UINT}, {"userSize", PLIST_UINT},
        {"foundSize", PLIST_UINT}, {"skipSize", PLIST_UINT}};
    EXPECT_EQ(archivedKeys(sampleSig()), expected);
}

class SigRefusalTest : public ::testing::TestWithParam<ForgedCase> {};

// Writes an offset and a header length within the bounds, so that a field added afterwards is the
// only reason for a refusal.
void validHeader(KeyedArchiver& coder)
{
    coder.encodeInt(4, "offset");
    coder.encodeInt(2, "headerLength");
}

// Two cases would pass if the value were narrowed before the check: (1 << 32) + 4 cut to 32 bits
// is 4, and 264 cut to 8 bits is 8, both in range. 1025 and 9 are one past the values sampleSig
// uses, 1024 and 8, which are accepted.
INSTANTIATE_TEST_SUITE_P(BadFields, SigRefusalTest,
    ::testing::Values(
        ForgedCase{"OffsetPastTheLimit", [](KeyedArchiver& c) { c.encodeInt(1025, "offset"); c.encodeInt(2, "headerLength"); },
            "offset"},
        ForgedCase{"NegativeOffset", [](KeyedArchiver& c) { c.encodeInt(-1, "offset"); c.encodeInt(2, "headerLength"); },
            "offset"},
        ForgedCase{"OffsetThatTruncatesIntoRange",
            [](KeyedArchiver& c) { c.encodeInt64((1ll << 32) + 4, "offset"); c.encodeInt(2, "headerLength"); }, "offset"},
        ForgedCase{"NoHeaderLength", [](KeyedArchiver& c) { c.encodeInt(4, "offset"); }, "header length"},
        ForgedCase{"HeaderLongerThanEightBytes", [](KeyedArchiver& c) { c.encodeInt(4, "offset"); c.encodeInt(9, "headerLength"); },
            "header length"},
        ForgedCase{"HeaderLengthThatTruncatesIntoRange",
            [](KeyedArchiver& c) { c.encodeInt(4, "offset"); c.encodeInt(264, "headerLength"); }, "header length"},
        ForgedCase{"CategoryNotAString", [](KeyedArchiver& c) { validHeader(c); c.encodeObject(Value::integer(3), "category"); },
            "category"},
        ForgedCase{"ExtensionAnArray", [](KeyedArchiver& c) { validHeader(c); c.encodeObject(Array::make({"jpg"}), "extension"); },
            "extension"}),
    [](const auto& info) { return info.param.name; });

TEST_P(SigRefusalTest, RefusesTheArchive)
{
    expectRefused(std::make_shared<ForgedRecord>("Sig", GetParam().write), GetParam().error);
}

TEST(SigTest, AbsentKeysReadAsZeroWithinTheBounds)
{
    // The header length has to be written, since an absent one is refused; the other missing keys
    // must equal the defaults of a new Sig.
    UnarchiveResult result = archiveRoundTrip(std::make_shared<ForgedRecord>("Sig", [](KeyedArchiver& c) {
        c.encodeInt(0, "offset");
        c.encodeInt(1, "headerLength");
    }));
    ASSERT_TRUE(result.ok()) << result.error;
    auto sig = result.root.objectAs<Sig>();
    ASSERT_NE(sig, nullptr);
    auto expected = std::make_shared<Sig>();
    expected->setHeaderLength(1);
    expectSameFields(*sig, *expected);
}

} // namespace
