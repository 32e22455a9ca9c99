/*
 * Writes values as keyed archives, binary and XML, reads them back, and feeds the reader damaged
 * input that it must refuse with a reason and a nil root. An archive is a flat $objects list
 * linked by UID references, with $top naming the root. ArchiveTestRecord decodes only once its
 * name is registered, which the fixture does before each test. HandArchive builds faulty object
 * graphs with libplist, and binaryArrays writes property lists byte by byte for shapes aimed at
 * the parsing stage.
 */
#include "Archivable.h"
#include "ArchiveClassRegistry.h"
#include "Array.h"
#include "Dict.h"
#include "FixtureFiles.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

using ::testing::HasSubstr;

namespace {

std::vector<uint8_t> readFile(const std::string& path)
{
    // A file that cannot be opened gives an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

// An archivable class with every kind of key; its decoder also notes what the cross-kind
// and absent-key reads gave.
class ArchiveTestRecord : public Archivable {
public:
    bool flag = false;
    int count = 0;
    int32_t small = 0;
    int64_t big = 0;
    float scale = 0;
    double ratio = 0;
    Value payload;
    // Filled by decode and never encoded. Bools and integers are held as double so that one map
    // comparison covers them all.
    std::map<std::string, double> readings;

    // Must equal the name registered in SetUp, since the reader finds the decoder by it.
    std::string className() const override { return "ArchiveTestRecord"; }
    // The class itself comes first, then its bases up to the root class.
    std::vector<std::string> classHierarchy() const override
    {
        return {"ArchiveTestRecord", "ArchiveTestBase", "NSObject"};
    }
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        coder.encodeBool(flag, "flag");
        coder.encodeInt(count, "count");
        coder.encodeInt32(small, "small");
        coder.encodeInt64(big, "big");
        coder.encodeFloat(scale, "scale");
        coder.encodeDouble(ratio, "ratio");
        coder.encodeObject(payload, "payload");
        // Writes a key whose value is nil, so that decoding can tell a key holding nil from a key
        // that is absent.
        coder.encodeObject(Value(), "nothing");
        // The archive itself uses "$class" for an object's class reference. The archiver has to
        // escape the record's own key, or one would overwrite the other.
        coder.encodeInt(7, "$class");
    }

    // Values are fetched by key, so the order here need not follow encodeWithCoder.
    static ObjectRef decode(KeyedUnarchiver& coder)
    {
        auto r = std::make_shared<ArchiveTestRecord>();
        r->flag = coder.decodeBoolForKey("flag");
        r->count = coder.decodeIntForKey("count");
        r->small = coder.decodeInt32ForKey("small");
        r->big = coder.decodeInt64ForKey("big");
        r->scale = coder.decodeFloatForKey("scale");
        r->ratio = coder.decodeDoubleForKey("ratio");
        r->payload = coder.decodeObjectForKey("payload");
        // Lets a decoder reject a value that is well formed but of the wrong kind. The failure is
        // kept in the coder and fails the whole archive, though the record is still returned
        // below.
        if (r->payload.isNumber())
            coder.failWithError("payload of ArchiveTestRecord is a number");
        // For the record in RegisteredClassRoundTrips, a ratio of 2.75 read as an integer is cut
        // to 2, and a count of -42 read as a bool is true. "absent" adds up the defaults of four
        // kinds of read, so it is 0 only if none of them gives anything else.
        r->readings = {
            {"flag as int", coder.decodeIntForKey("flag")},
            {"ratio as int64", static_cast<double>(coder.decodeInt64ForKey("ratio"))},
            {"count as double", coder.decodeDoubleForKey("count")},
            {"count as bool", coder.decodeBoolForKey("count")},
            {"escaped $class", coder.decodeIntForKey("$class")},
            {"absent", coder.decodeInt64ForKey("absent") + coder.decodeDoubleForKey("absent")
                    + coder.decodeBoolForKey("absent") + coder.decodeFloatForKey("absent")},
            {"absent is nil", coder.decodeObjectForKey("absent").isNil()},
            {"has nothing", coder.containsValueForKey("nothing")},
            {"has absent", coder.containsValueForKey("absent")},
        };
        return r;
    }
};

class KeyedArchiveTest : public ::testing::Test {
protected:
    // Runs before every test, so registering the same name again has to be harmless.
    void SetUp() override { ArchiveClassRegistry::registerClass("ArchiveTestRecord", ArchiveTestRecord::decode); }
};

// Numbers as they come back: signed and unsigned both as signed integers of the same bits.
Value asDecoded(const Value& v)
{
    // UINT64_MAX turns into -1 here: the bits stay and only the kind changes.
    if (v.isNumber() && v.number().kind() == Number::Kind::Unsigned)
        return Value::integer(static_cast<int64_t>(v.number().uint64Value()));
    // Containers are rebuilt, not edited, because the caller still uses the original.
    if (auto a = v.array()) {
        auto out = Array::make();
        for (const Value& item : a->items())
            out->addObject(asDecoded(item));
        return out;
    }
    if (auto d = v.dict()) {
        auto out = Dict::make();
        for (const auto& [key, item] : d->items())
            out->setObject(asDecoded(item), key);
        return out;
    }
    return v;
}

// Both forms of every archive written go through the same reader.
std::vector<std::pair<std::string, std::vector<uint8_t>>> bothForms(const Value& root)
{
    // The form's name goes with the bytes so that a failure can say which one broke.
    return {{"binary", KeyedArchiver::archivedDataWithRootObject(root)},
        {"XML", bytesOf(KeyedArchiver::archivedXMLWithRootObject(root))}};
}

TEST_F(KeyedArchiveTest, NestedValuesRoundTrip)
{
    // Placed in the root twice below, under "first" and "second", to test that references are
    // kept.
    auto shared = Array::make({"shared", Value::integer(1)});
    // The string "$null" must come back as text although the archive's nil entry is spelled the
    // same, and "$key" begins with the sign that marks the archive's own keys. The unsigned
    // numbers include two that no signed 64-bit integer can hold.
    auto root = Dict::make({
        {"bools", Array::make({Value::boolean(true), Value::boolean(false)})},
        {"signed", Array::make({Value::integer(-5), Value::integer(INT64_MIN), Value::integer(INT64_MAX)})},
        {"unsigned", Array::make({Value::unsignedInteger(0), Value::unsignedInteger(UINT64_MAX),
                         Value::unsignedInteger(uint64_t(1) << 63)})},
        {"doubles", Array::make({Value::real(-2.5), Value::real(1e300), Value::real(0.1)})},
        {"strings", Array::make({"héllo", "", "$null", "héllo"})},
        {"data", Array::make({Value::data({0, 1, 2, 255}), Value::data({})})},
        {"null", NullValue()},
        {"nested", Array::make({Dict::make({{"deep", Array::make({Array::make(), Dict::make()})}}), NullValue()})},
        {"$key", "dollar"},
        {"first", shared},
        {"second", shared},
    });

    for (const auto& [form, bytes] : bothForms(root)) {
        SCOPED_TRACE(form);
        UnarchiveResult r = KeyedUnarchiver::unarchiveObjectWithData(bytes);
        ASSERT_TRUE(r.ok()) << r.error;
        // The original cannot be compared directly, as its unsigned numbers return as signed ones.
        EXPECT_EQ(r.root, asDecoded(root)) << r.root.description();
        auto decoded = r.root.dict();
        ASSERT_TRUE(decoded);
        // Although the kind is now signed, asking for the unsigned value still gives the full
        // number, because the bits were kept.
        EXPECT_EQ(decoded->objectForKey("unsigned").array()->objectAtIndex(1).number().uint64Value(), UINT64_MAX);
        // Compares the two objects, not their contents; two equal copies would fail.
        EXPECT_EQ(decoded->objectForKey("first").array(), decoded->objectForKey("second").array())
            << "a shared array is written once and read back as one object";
    }
}

TEST_F(KeyedArchiveTest, ScalarAndEmptyRootsRoundTrip)
{
    // A nil root is a good result here, so ok() is what tells success from failure. No unsigned
    // number is among the roots, which is why asDecoded is not needed below.
    const Value roots[] = {Value(), NullValue(), "text", Value::integer(-1), Value::boolean(true), Value::real(0.5),
        Value::data({9}), Array::make(), Dict::make()};
    for (const Value& root : roots) {
        for (const auto& [form, bytes] : bothForms(root)) {
            UnarchiveResult r = KeyedUnarchiver::unarchiveObjectWithData(bytes);
            ASSERT_TRUE(r.ok()) << form << " " << root.description() << ": " << r.error;
            EXPECT_EQ(r.root, root) << form << " " << root.description();
        }
    }
}

TEST_F(KeyedArchiveTest, ArchiveHasTheKeyedFormAndSharesClassDictionaries)
{
    // Repeats on purpose: three arrays counting the root, two dictionaries, two nulls, and "a" in
    // three places.
    auto root = Array::make({Array::make({"a"}), Array::make({"a"}), Dict::make({{"k", "a"}}),
        Dict::make({{"k", "b"}}), NullValue(), NullValue()});
    std::vector<uint8_t> bytes = KeyedArchiver::archivedDataWithRootObject(root);
    ASSERT_GT(bytes.size(), 8u);
    // The signature that opens a binary property list.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "bplist00");

    plist_t parsed = nullptr;
    // Parsed with libplist directly, so the layout is checked without relying on our own reader.
    plist_from_memory(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), &parsed);
    ASSERT_TRUE(parsed);
    char* archiver = nullptr;
    // libplist hands out a copy of the string, which the caller frees. Nodes fetched from a
    // container stay owned by it.
    plist_get_string_val(plist_dict_get_item(parsed, "$archiver"), &archiver);
    EXPECT_STREQ(archiver, "NSKeyedArchiver");
    free(archiver);
    uint64_t version = 0;
    plist_get_uint_val(plist_dict_get_item(parsed, "$version"), &version);
    EXPECT_EQ(version, 100000u);
    uint64_t rootUID = 0;
    // Slot 0 of $objects belongs to "$null", so the root is the first object after it.
    plist_get_uid_val(plist_dict_get_item(plist_dict_get_item(parsed, "$top"), "root"), &rootUID);
    EXPECT_EQ(rootUID, 1u);

    plist_t objects = plist_dict_get_item(parsed, "$objects");
    char* first = nullptr;
    plist_get_string_val(plist_array_get_item(objects, 0), &first);
    EXPECT_STREQ(first, "$null");
    free(first);
    std::map<std::string, int> classDicts;
    int nullObjects = 0, stringsA = 0;
    for (uint32_t i = 0; i < plist_array_get_size(objects); ++i) {
        plist_t o = plist_array_get_item(objects, i);
        if (plist_get_node_type(o) == PLIST_STRING) {
            char* s = nullptr;
            plist_get_string_val(o, &s);
            // Counts how often the text is stored, not how often it is used.
            stringsA += std::string(s) == "a";
            free(s);
        }
        if (plist_get_node_type(o) != PLIST_DICT)
            continue;
        // Only the dictionaries that describe a class have this key; instances point to them
        // through $class.
        if (plist_t name = plist_dict_get_item(o, "$classname")) {
            char* s = nullptr;
            plist_get_string_val(name, &s);
            ++classDicts[s];
            free(s);
        } else if (plist_dict_get_size(o) == 1) {
            // A null has nothing but its $class, while arrays and dictionaries, even empty ones,
            // also carry their contents.
            ++nullObjects;
        }
    }
    // One description per class, however many instances use it.
    EXPECT_EQ(classDicts, (std::map<std::string, int>{{"NSMutableArray", 1}, {"NSMutableDictionary", 1}, {"NSNull", 1}}));
    EXPECT_EQ(nullObjects, 1);
    EXPECT_EQ(stringsA, 1);
    // Frees the whole tree, including all the nodes looked at above.
    plist_free(parsed);
}

TEST_F(KeyedArchiveTest, RegisteredClassRoundTrips)
{
    auto inner = std::make_shared<ArchiveTestRecord>();
    inner->count = -3;
    inner->payload = "inner";
    auto record = std::make_shared<ArchiveTestRecord>();
    record->flag = true;
    record->count = -42;
    record->small = INT32_MIN;
    // This value has no exact double, so it would change if integers went through floating point
    // on the way.
    record->big = INT64_MIN + 1;
    // 0.75 and 2.75 are exact in binary, which allows plain equality below.
    record->scale = 0.75f;
    record->ratio = 2.75;
    // The same record twice and a string: the reader must build inner once and use it for both
    // places.
    record->payload = Array::make({inner, inner, "s"});

    for (const auto& [form, bytes] : bothForms(record)) {
        SCOPED_TRACE(form);
        UnarchiveResult r = KeyedUnarchiver::unarchiveObjectWithData(bytes);
        ASSERT_TRUE(r.ok()) << r.error;
        auto back = r.root.objectAs<ArchiveTestRecord>();
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->flag);
        EXPECT_EQ(back->count, -42);
        EXPECT_EQ(back->small, INT32_MIN);
        EXPECT_EQ(back->big, INT64_MIN + 1);
        EXPECT_EQ(back->scale, 0.75f);
        EXPECT_EQ(back->ratio, 2.75);
        auto items = back->payload.array();
        ASSERT_TRUE(items && items->count() == 3);
        auto innerBack = items->objectAtIndex(0).objectAs<ArchiveTestRecord>();
        ASSERT_TRUE(innerBack);
        // Again the same object is required, not two equal records.
        EXPECT_EQ(innerBack, items->objectAtIndex(1).objectAs<ArchiveTestRecord>()) << "one object, two references";
        EXPECT_EQ(innerBack->count, -3);
        EXPECT_EQ(innerBack->payload, Value("inner"));
        EXPECT_EQ(items->objectAtIndex(2), Value("s"));
        // "has nothing" is 1 although the value is nil, while "has absent" is 0: the key itself
        // survives the round trip.
        EXPECT_EQ(back->readings, (std::map<std::string, double>{{"flag as int", 1}, {"ratio as int64", 2},
                                      {"count as double", -42}, {"count as bool", 1}, {"escaped $class", 7},
                                      {"absent", 0}, {"absent is nil", 1}, {"has nothing", 1}, {"has absent", 0}}));
    }
}

TEST_F(KeyedArchiveTest, ArrayFixtureReads)
{
    VYN_NEEDS_SHARED_FIXTURES();
    UnarchiveResult r =
        KeyedUnarchiver::unarchiveObjectWithData(FixtureFiles::readAll(FixtureFiles::sharedFolder() / "keyed-archive-array.plist"));
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.root, Value(Array::make({"baa", "baa", "black", "sheep"})));
}

// The complex fixture holds NSUUID and NSURL objects. We refuse the whole archive rather than
// read it with those objects left out: a caller could not tell a partial catalogue or
// session from a whole one.
TEST_F(KeyedArchiveTest, ComplexFixtureWithUnknownClassesIsRefused)
{
    VYN_NEEDS_SHARED_FIXTURES();
    std::vector<uint8_t> bytes = FixtureFiles::readAll(FixtureFiles::sharedFolder() / "keyed-archive-complex.plist");
    ASSERT_FALSE(bytes.empty());
    UnarchiveResult r = KeyedUnarchiver::unarchiveObjectWithData(bytes);
    EXPECT_FALSE(r.ok());
    // No part of the archive is handed out next to the error.
    EXPECT_TRUE(r.root.isNil());
    EXPECT_THAT(r.error, HasSubstr("unknown class \"NSURL\""));
}

// --- damaged archives, made by hand with libplist ---

plist_t uid(uint64_t n)
{
    return plist_new_uid(n);
}

plist_t refs(std::initializer_list<uint64_t> uids)
{
    // An array of references, the form in which containers name their members.
    plist_t a = plist_new_array();
    for (uint64_t u : uids)
        plist_array_append_item(a, uid(u));
    return a;
}

// The container takes over the nodes put into it, as libplist containers do. A node must therefore
// be used in one place only and not be freed separately.
plist_t dictOf(std::initializer_list<std::pair<const char*, plist_t>> items)
{
    plist_t d = plist_new_dict();
    for (const auto& [key, value] : items)
        plist_dict_set_item(d, key, value);
    return d;
}

// The description that an object's $class reference points to. It has to be added to the archive
// as an object of its own.
plist_t classDict(const char* name)
{
    plist_t classes = plist_new_array();
    plist_array_append_item(classes, plist_new_string(name));
    plist_array_append_item(classes, plist_new_string("NSObject"));
    return dictOf({{"$classname", plist_new_string(name)}, {"$classes", classes}});
}

// The frame of an archive; "$objects" starts with "$null" and the root is UID 1.
class HandArchive {
public:
    // Builds a valid frame, so that each case brings in just its own damage.
    HandArchive() : top_(plist_new_dict()), objects_(plist_new_array())
    {
        plist_dict_set_item(top_, "$archiver", plist_new_string("NSKeyedArchiver"));
        plist_dict_set_item(top_, "$version", plist_new_uint(100000));
        plist_dict_set_item(top_, "$top", dictOf({{"root", uid(1)}}));
        plist_dict_set_item(top_, "$objects", objects_);
        // Takes index 0, so the first object a case adds gets UID 1, the one $top names as root.
        add(plist_new_string("$null"));
    }
    // Frees the objects too, since top_ owns them.
    ~HandArchive() { plist_free(top_); }
    // A copy would share the tree and free it a second time.
    HandArchive(const HandArchive&) = delete;
    HandArchive& operator=(const HandArchive&) = delete;

    // UIDs follow the order of the calls: 1 for the first, 2 for the next. The cases write their
    // references in advance by this count.
    void add(plist_t node) { plist_array_append_item(objects_, node); }
    // For cases that damage the frame itself, not the objects.
    plist_t top() const { return top_; }

    // Each writer is paired with the release function of its own format.
    std::vector<uint8_t> binary() const { return written(plist_to_bin, plist_to_bin_free); }
    std::vector<uint8_t> xml() const { return written(plist_to_xml, plist_to_xml_free); }

private:
    std::vector<uint8_t> written(void (*write)(plist_t, char**, uint32_t*), void (*release)(char*)) const
    {
        char* bytes = nullptr;
        uint32_t length = 0;
        write(top_, &bytes, &length);
        // Copied out first, because the buffer belongs to libplist and is released next.
        std::vector<uint8_t> out(bytes, bytes + length);
        release(bytes);
        return out;
    }

    plist_t top_;
    // Belongs to top_ once it is set there. A case that replaces "$objects" through top() frees
    // this array and must not call add afterwards.
    plist_t objects_;
};

struct DamageCase {
    const char* name;
    // Receives a fresh frame that holds only "$null".
    std::function<void(HandArchive&)> make;
    // Part of the expected message, so that a case cannot pass by being refused for another
    // reason.
    const char* error;
};

const DamageCase kDamageCases[] = {
    {"array holding itself",
        [](HandArchive& a) {
            // The root is object 1 and lists itself as its only member; object 2 is its class.
            a.add(dictOf({{"NS.objects", refs({1})}, {"$class", uid(2)}}));
            a.add(classDict("NSArray"));
        },
        "cycle"},
    {"two arrays holding each other",
        [](HandArchive& a) {
            // Objects 1 and 2 name each other, so the cycle shows only after two steps.
            a.add(dictOf({{"NS.objects", refs({2})}, {"$class", uid(3)}}));
            a.add(dictOf({{"NS.objects", refs({1})}, {"$class", uid(3)}}));
            a.add(classDict("NSMutableArray"));
        },
        "cycle"},
    {"record holding itself",
        [](HandArchive& a) {
            // The same loop through a registered class: here the record's decoder, not a built-in
            // container, asks for the object again.
            a.add(dictOf({{"payload", uid(1)}, {"$class", uid(2)}}));
            a.add(classDict("ArchiveTestRecord"));
        },
        "cycle"},
    {"UID past the objects",
        [](HandArchive& a) {
            // The three objects are "$null", the array and its class, which makes 2 the last valid
            // UID.
            a.add(dictOf({{"NS.objects", refs({99})}, {"$class", uid(2)}}));
            a.add(classDict("NSArray"));
        },
        "past the 3 objects"},
    {"root past the objects",
        [](HandArchive& a) { plist_dict_set_item(plist_dict_get_item(a.top(), "$top"), "root", uid(5)); },
        "past the 1 objects"},
    {"$class past the objects", [](HandArchive& a) { a.add(dictOf({{"NS.objects", refs({})}, {"$class", uid(77)}})); },
        "$classname"},
    {"$class not a UID",
        [](HandArchive& a) { a.add(dictOf({{"NS.objects", refs({})}, {"$class", plist_new_string("NSArray")}})); },
        "$class of object 1 is not a reference"},
    {"class without a name",
        [](HandArchive& a) {
            // The reference leads to a dictionary, but one that names no class.
            a.add(dictOf({{"NS.objects", refs({})}, {"$class", uid(2)}}));
            a.add(dictOf({{"$classes", plist_new_array()}}));
        },
        "$classname"},
    {"unknown class",
        [](HandArchive& a) {
            a.add(dictOf({{"$class", uid(2)}}));
            a.add(classDict("NSWindow"));
        },
        "unknown class \"NSWindow\""},
    {"object without $class", [](HandArchive& a) { a.add(dictOf({{"NS.objects", refs({})}})); },
        "object 1 has no $class"},
    {"NS.objects not an array",
        [](HandArchive& a) {
            a.add(dictOf({{"NS.objects", plist_new_string("x")}, {"$class", uid(2)}}));
            a.add(classDict("NSArray"));
        },
        "NS.objects of object 1 is not an array"},
    {"NS.objects holding a string",
        [](HandArchive& a) {
            // Members must be UIDs; here the string itself sits in the list.
            plist_t items = plist_new_array();
            plist_array_append_item(items, plist_new_string("x"));
            a.add(dictOf({{"NS.objects", items}, {"$class", uid(2)}}));
            a.add(classDict("NSArray"));
        },
        "other than references"},
    {"keys and objects of different counts",
        [](HandArchive& a) {
            // Two keys, both object 2, against one value.
            a.add(dictOf({{"NS.keys", refs({2, 2})}, {"NS.objects", refs({2})}, {"$class", uid(3)}}));
            a.add(plist_new_string("k"));
            a.add(classDict("NSDictionary"));
        },
        "differ in count"},
    {"dictionary without NS.keys",
        [](HandArchive& a) {
            // A missing key list is reported like one of the wrong type, even though there are no
            // values to pair.
            a.add(dictOf({{"NS.objects", refs({})}, {"$class", uid(2)}}));
            a.add(classDict("NSMutableDictionary"));
        },
        "is not an array"},
    {"number as a dictionary key",
        [](HandArchive& a) {
            // Object 2 serves as key and value, but only its use as a key is wrong.
            a.add(dictOf({{"NS.keys", refs({2})}, {"NS.objects", refs({2})}, {"$class", uid(3)}}));
            a.add(plist_new_uint(4));
            a.add(classDict("NSDictionary"));
        },
        "is not a string"},
    {"null as a dictionary key",
        [](HandArchive& a) {
            // UID 0 is "$null", so the reference is valid and the key it gives is nil.
            a.add(dictOf({{"NS.keys", refs({0})}, {"NS.objects", refs({0})}, {"$class", uid(2)}}));
            a.add(classDict("NSDictionary"));
        },
        "is not a string"},
    {"NS.string not a string",
        [](HandArchive& a) {
            a.add(dictOf({{"NS.string", plist_new_uint(5)}, {"$class", uid(2)}}));
            a.add(classDict("NSMutableString"));
        },
        "NS.string of object 1"},
    {"NS.data not data",
        [](HandArchive& a) {
            a.add(dictOf({{"NS.data", plist_new_string("x")}, {"$class", uid(2)}}));
            a.add(classDict("NSData"));
        },
        "NS.data of object 1"},
    {"date in $objects", [](HandArchive& a) { a.add(plist_new_date(0, 0)); }, "object 1 has a type"},
    {"bare array in $objects", [](HandArchive& a) { a.add(refs({0})); }, "object 1 has a type"},
    {"$objects not an array", [](HandArchive& a) { plist_dict_set_item(a.top(), "$objects", plist_new_dict()); },
        "$objects is not an array"},
    {"$top missing", [](HandArchive& a) { plist_dict_remove_item(a.top(), "$top"); }, "$top is missing"},
    {"root not a UID",
        [](HandArchive& a) { plist_dict_set_item(plist_dict_get_item(a.top(), "$top"), "root", plist_new_uint(1)); },
        "no root reference"},
    {"other archiver", [](HandArchive& a) { plist_dict_set_item(a.top(), "$archiver", plist_new_string("NSArchiver")); },
        "$archiver"},
    {"string where a decoder reads an int",
        [](HandArchive& a) {
            a.add(dictOf({{"count", plist_new_string("many")}, {"$class", uid(2)}}));
            a.add(classDict("ArchiveTestRecord"));
        },
        "the value for key \"count\" is not a number"},
    {"reference where a decoder reads a bool",
        [](HandArchive& a) {
            // A reference is no number, not even one to "$null".
            a.add(dictOf({{"flag", uid(0)}, {"$class", uid(2)}}));
            a.add(classDict("ArchiveTestRecord"));
        },
        "the value for key \"flag\" is not a number"},
    {"inline value where a decoder reads an object",
        [](HandArchive& a) {
            // The opposite mix-up: a number stored in place where the decoder expects a reference.
            a.add(dictOf({{"payload", plist_new_uint(5)}, {"$class", uid(2)}}));
            a.add(classDict("ArchiveTestRecord"));
        },
        "the value for key \"payload\" is not an object reference"},
    {"decoder refusing a value of the wrong kind",
        [](HandArchive& a) {
            // Every reference here is valid, so the refusal can come only from the check inside
            // ArchiveTestRecord::decode.
            a.add(dictOf({{"payload", uid(3)}, {"$class", uid(2)}}));
            a.add(classDict("ArchiveTestRecord"));
            a.add(plist_new_uint(5));
        },
        "payload of ArchiveTestRecord is a number"},
    {"objects nested past the bound",
        [](HandArchive& a) {
            // Arrays 1 to 120, each holding the next and the last one empty. Their common class is
            // added after them and so has UID 121, which is chain + 1.
            const uint64_t chain = KeyedUnarchiver::kMaxNestingDepth + 20;
            for (uint64_t i = 1; i <= chain; ++i)
                a.add(dictOf({{"NS.objects", i < chain ? refs({i + 1}) : refs({})}, {"$class", uid(chain + 1)}}));
            a.add(classDict("NSArray"));
        },
        "nested deeper than 100 levels"},
};

TEST_F(KeyedArchiveTest, DamagedArchivesAreRefused)
{
    for (const DamageCase& c : kDamageCases) {
        // A new archive for each case, since make changes it for good.
        HandArchive archive;
        c.make(archive);
        // The same tree is written both ways, and the reader must give the same reason for either.
        for (const auto& [form, bytes] : {std::pair{"binary", archive.binary()}, std::pair{"XML", archive.xml()}}) {
            UnarchiveResult r = KeyedUnarchiver::unarchiveObjectWithData(bytes);
            EXPECT_FALSE(r.ok()) << c.name << " (" << form << ")";
            // No half-read object may come with a refusal.
            EXPECT_TRUE(r.root.isNil()) << c.name << " (" << form << ")";
            EXPECT_THAT(r.error, HasSubstr(c.error)) << c.name << " (" << form << ")";
        }
    }
}

TEST_F(KeyedArchiveTest, NestingUpToTheBoundReads)
{
    // The string at the bottom is the last level.
    Value nested = "bottom";
    // Puts 99 arrays around the string, which makes exactly 100 levels. The wrapping further down
    // adds level 101.
    for (size_t level = 1; level < KeyedUnarchiver::kMaxNestingDepth; ++level)
        nested = Array::make({nested});
    UnarchiveResult r = KeyedUnarchiver::unarchiveObjectWithData(KeyedArchiver::archivedDataWithRootObject(nested));
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.root, nested);

    r = KeyedUnarchiver::unarchiveObjectWithData(KeyedArchiver::archivedDataWithRootObject(Array::make({nested})));
    EXPECT_THAT(r.error, HasSubstr("nested deeper than 100 levels"));
}

// A binary property list written byte by byte: 4-byte offsets and references; each object is
// an array of the given references.
std::vector<uint8_t> binaryArrays(const std::vector<std::vector<uint32_t>>& arrays)
{
    // Layout: an eight-byte signature, the objects, the offset table and a 32-byte trailer. For
    // {{0}} the array takes five bytes at offset 8, the table starts at 13, and the whole is 8 + 5
    // + 4 + 32 = 49 bytes.
    std::vector<uint8_t> out = bytesOf("bplist00");
    // Writes the low 32 bits, most significant byte first; higher bits are dropped.
    auto put32 = [&out](uint64_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(v >> shift));
    };
    std::vector<uint64_t> offsets;
    for (const auto& refs : arrays) {
        offsets.push_back(out.size());
        // The high half marks an array and the low half holds its count. That works up to 14
        // members, as 15 would announce a separate length; the callers use two at most.
        out.push_back(uint8_t(0xA0 | refs.size()));
        for (uint32_t r : refs)
            put32(r);
    }
    uint64_t table = out.size();
    for (uint64_t o : offsets)
        put32(o);
    // The trailer's first eight bytes: six zeros, then the width of an offset and the width of a
    // reference, four bytes each.
    out.insert(out.end(), {0, 0, 0, 0, 0, 0, 4, 4});
    // The number of objects, the index of the top object and the position of the offset table,
    // each eight bytes wide and written as two halves.
    for (uint64_t v : {uint64_t(arrays.size()), uint64_t(0), table}) {
        put32(v >> 32);
        put32(v);
    }
    return out;
}

// Shapes that libplist cannot take without blowing its stack or its memory.
TEST_F(KeyedArchiveTest, PropertyListsTooDeepOrTooExpansiveAreRefused)
{
    const size_t deep = 100000;
    std::vector<std::vector<uint32_t>> chain(deep);
    // Each array holds the next; the last one stays empty and ends the chain.
    for (size_t i = 0; i + 1 < deep; ++i)
        chain[i] = {uint32_t(i + 1)};
    std::vector<std::vector<uint32_t>> fan(64);
    // Every level doubles the one below, so written out in full the last array would appear 2^63
    // times, although the file itself has only 864 bytes.
    for (size_t i = 0; i + 1 < fan.size(); ++i)
        fan[i] = {uint32_t(i + 1), uint32_t(i + 1)};
    std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (size_t i = 0; i < deep; ++i)
        xml += "<array>";
    for (size_t i = 0; i < deep; ++i)
        xml += "</array>";
    xml += "</plist>";
    // Closing tags inside comments and CDATA close nothing.
    std::string hiddenXml = "<plist version=\"1.0\">";
    // The 150 levels pass the bound of 100 only if the closing tags in comments and CDATA are left
    // out of the count.
    for (size_t i = 0; i < 150; ++i)
        hiddenXml += "<array><!-- </array> --><![CDATA[</array>]]>";
    for (size_t i = 0; i < 150; ++i)
        hiddenXml += "</array>";
    hiddenXml += "</plist>";
    std::string flatXml = "<plist version=\"1.0\"><array>";
    // Thousands of arrays, yet none more than two deep. The slash inside the attribute must not be
    // taken for the end of an empty element.
    for (size_t i = 0; i < 1000; ++i)
        flatXml += "<array/><array x='/'></array><dict />";
    flatXml += "</array></plist>";

    // The expected texts tell the stages apart: "not a keyed archive" means the list got through
    // the depth check and was refused later.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"binary chain of 100000 arrays", binaryArrays(chain), "nested deeper than 100 levels"},
        {"XML chain of 100000 arrays", bytesOf(xml), "nested deeper than 100 levels"},
        {"64 arrays each holding the next twice", binaryArrays(fan), "expands far beyond its size"},
        {"binary array holding itself", binaryArrays({{0}}), "cycle"},
        {"XML chain hiding its closing tags", bytesOf(hiddenXml), "nested deeper than 100 levels"},
        {"XML of many flat arrays (passes the depth check)", bytesOf(flatXml), "not a keyed archive"},
        {"text", bytesOf("hello"), "not a property list"},
        {"nothing", {}, "empty archive"},
    };
    for (const auto& c : cases) {
        UnarchiveResult r = KeyedUnarchiver::unarchiveObjectWithData(c.bytes);
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_THAT(r.error, HasSubstr(c.error)) << c.name;
    }
}

TEST_F(KeyedArchiveTest, TruncatedOrFlippedBytesNeverCrash)
{
    auto record = std::make_shared<ArchiveTestRecord>();
    record->payload = Dict::make({{"list", Array::make({"a", Value::integer(1), NullValue(), Value::data({1, 2})})}});
    std::vector<uint8_t> bytes = KeyedArchiver::archivedDataWithRootObject(record);
    // The whole archive has to read, or the refusals below would prove nothing.
    ASSERT_TRUE(KeyedUnarchiver::unarchiveObjectWithData(bytes).ok());
    // A binary property list keeps its trailer at the very end, so every shorter prefix has lost
    // part of it and must be refused, the empty one included.
    for (size_t n = 0; n < bytes.size(); ++n) {
        UnarchiveResult r = KeyedUnarchiver::unarchiveObjectWithData(bytes.data(), n);
        EXPECT_FALSE(r.ok()) << "prefix of " << n << " bytes";
        EXPECT_FALSE(r.error.empty());
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Turns over all bits of the byte, then only the lowest, then only the highest.
        for (uint8_t mask : {uint8_t(0xFF), uint8_t(0x01), uint8_t(0x80)}) {
            std::vector<uint8_t> damaged = bytes;
            damaged[i] ^= mask;
            UnarchiveResult r = KeyedUnarchiver::unarchiveObjectWithData(damaged);
            // A changed byte can still leave a readable archive, for instance inside a string, so
            // success is allowed. What may not happen is a failure that still hands out a root.
            EXPECT_TRUE(r.ok() || r.root.isNil()) << "byte " << i;
        }
    }
    std::vector<uint8_t> xml = bytesOf(KeyedArchiver::archivedXMLWithRootObject(record));
    // Tries every seventh length only, starting with the empty prefix.
    for (size_t n = 0; n < xml.size(); n += 7) {
        // libplist takes a list that lacks only its closing tags, so a prefix may pass.
        UnarchiveResult r = KeyedUnarchiver::unarchiveObjectWithData(xml.data(), n);
        EXPECT_TRUE(r.ok() || r.root.isNil()) << "XML prefix of " << n;
    }
}

TEST_F(KeyedArchiveTest, AStringThatIsNoUtf8IsMendedAndArchivesAgainAsItReads)
{
    std::vector<uint8_t> bytes = KeyedArchiver::archivedDataWithRootObject(Array::make({"ab-cd"}));
    auto at = std::search(bytes.begin(), bytes.end(), std::begin("ab-cd"), std::end("ab-cd") - 1);
    ASSERT_NE(at, bytes.end());
    // Replaces the dash. 0xEC announces two more bytes, but the c behind it cannot be one of them.
    at[2] = 0xEC; // a lead byte with nothing after it
    UnarchiveResult r = KeyedUnarchiver::unarchiveObjectWithData(bytes);
    ASSERT_TRUE(r.ok()) << r.error;
    // EF BF BD is U+FFFD, the replacement character, in UTF-8. The literal is split because c and
    // d would otherwise be read as part of the hex escape.
    EXPECT_EQ(r.root.array()->objectAtIndex(0).string(), "ab\xEF\xBF\xBD" "cd");
    // Once mended, the text is valid UTF-8, so a second round trip must leave it alone.
    UnarchiveResult again = KeyedUnarchiver::unarchiveObjectWithData(KeyedArchiver::archivedDataWithRootObject(r.root));
    ASSERT_TRUE(again.ok()) << again.error;
    EXPECT_EQ(again.root.array()->objectAtIndex(0).string(), r.root.array()->objectAtIndex(0).string());
}

TEST_F(KeyedArchiveTest, PlistutilReadsOurArchives)
{
    // The shell's exit status tells whether the tool can be found; without it the test is skipped,
    // not failed.
    if (std::system("command -v plistutil >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "plistutil (libplist-utils) is not installed";
    TempDir dir;
    std::string in = dir.write("archive.bin",
        KeyedArchiver::archivedDataWithRootObject(Dict::make({{"name", "value"}, {"list", Array::make({NullValue()})}})));
    std::string out = dir.file("archive.xml");
    // The paths stand in single quotes, so they may contain spaces but no single quote.
    std::string command = "plistutil -i '" + in + "' -o '" + out + "' -f xml";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<uint8_t> xml = readFile(out);
    std::string text(xml.begin(), xml.end());
    EXPECT_THAT(text, HasSubstr("<key>$archiver</key>"));
    EXPECT_THAT(text, HasSubstr("<string>NSKeyedArchiver</string>"));
    EXPECT_THAT(text, HasSubstr("<key>$top</key>"));
    EXPECT_THAT(text, HasSubstr("<key>$objects</key>"));
    EXPECT_THAT(text, HasSubstr("<string>NSMutableDictionary</string>"));
    // XML property lists have no type for a UID and write it as a dictionary with this key.
    EXPECT_THAT(text, HasSubstr("<key>CF$UID</key>"));
    // Closes the circle: our reader must take the tool's XML and recognise those dictionaries as
    // references.
    UnarchiveResult back = KeyedUnarchiver::unarchiveObjectWithData(xml);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.root.dict()->stringForKey("name"), "value");
}

} // namespace
