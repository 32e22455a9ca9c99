/*
 * Reads a keyed archive back into a Value graph. unarchive checks the bytes and the outer keys,
 * then decodeReference follows the root UID. decodeEntry chooses by node type and decodeClassed by
 * class name; arrays, dictionaries and registered decoders return to decodeReference for what they
 * hold. states_ and decoded_ keep the outcome per UID, so a shared object is decoded once and
 * stays shared. frames_ holds the dictionaries of objects whose decoders are running, and the
 * ForKey operations read the last one. The first error stops further decoding and turns the whole
 * result into a refusal.
 */
#include "KeyedUnarchiver.h"

#include "ArchiveClassRegistry.h"
#include "Array.h"
#include "Dict.h"
#include "KeyedArchiver.h"
#include "PlistShapeCheck.h"
#include "Utf16.h"

#include <plist/plist.h>

#include <algorithm>
#include <memory>

namespace {

// Lets PlistHolder free the parsed tree on each return path of unarchive.
struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistHolder = std::unique_ptr<void, PlistFree>;

std::string objectName(uint64_t uid)
{
    return "object " + std::to_string(uid);
}

std::string quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

// The null test covers absent keys, for which libplist returns null, so callers check presence and
// type in one step.
bool isType(plist_t node, plist_type type)
{
    return node && plist_get_node_type(node) == type;
}

// A reference: a UID node in binary lists, a dictionary {"CF$UID": integer} in XML ones.
std::optional<uint64_t> uidOf(plist_t node)
{
    uint64_t uid = 0;
    if (isType(node, PLIST_UID)) {
        plist_get_uid_val(node, &uid);
        return uid;
    }
    // Exactly one entry is required, so a dictionary that merely has "CF$UID" among other keys is
    // not taken for a reference. {"CF$UID": 3} gives 3.
    if (isType(node, PLIST_DICT) && plist_dict_get_size(node) == 1) {
        plist_t value = plist_dict_get_item(node, "CF$UID");
        if (isType(value, PLIST_UINT)) {
            plist_get_uint_val(value, &uid);
            return uid;
        }
    }
    return std::nullopt;
}

std::optional<Number> numberOf(plist_t node)
{
    switch (node ? plist_get_node_type(node) : PLIST_NONE) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return Number::fromBool(b != 0);
    }
    case PLIST_UINT: {
        uint64_t bits = 0;
        plist_get_uint_val(node, &bits);
        // The counterpart of the archiver's cast: the stored bits 0xFFFFFFFFFFFFFFFF are read as
        // -1.
        return Number::fromInt(static_cast<int64_t>(bits));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return Number::fromDouble(d);
    }
    default:
        return std::nullopt;
    }
}

// Strings of the program are UTF-8; what a damaged file holds instead is mended the way names
// from disks are (U+FFFD), so that it is kept, shown and written again as it reads.
std::string stringOf(plist_t node)
{
    uint64_t length = 0;
    const char* p = plist_get_string_ptr(node, &length);
    return p ? Utf16::toUtf8(Utf16::fromUtf8(std::string_view(p, length))) : std::string();
}

Value dataOf(plist_t node)
{
    uint64_t length = 0;
    const char* p = plist_get_data_ptr(node, &length);
    const auto* bytes = reinterpret_cast<const uint8_t*>(p);
    return Value::data(p ? std::vector<uint8_t>(bytes, bytes + length) : std::vector<uint8_t>());
}

UnarchiveResult refusal(std::string error)
{
    return {Value(), std::move(error)};
}

} // namespace

// objectCount_ gives decoded_ and states_ their size. Members are initialised in the order of
// their declaration, so it has to be declared before both.
KeyedUnarchiver::KeyedUnarchiver(PlistNode objects, const std::vector<std::string>* onlyClasses)
    : objects_(objects), onlyClasses_(onlyClasses), objectCount_(plist_array_get_size(objects)), decoded_(objectCount_),
      states_(objectCount_, State::Unseen)
{
}

UnarchiveResult KeyedUnarchiver::unarchiveObjectWithData(const std::vector<uint8_t>& bytes)
{
    return unarchiveObjectWithData(bytes.data(), bytes.size());
}

UnarchiveResult KeyedUnarchiver::unarchiveObjectWithData(const uint8_t* bytes, size_t length)
{
    return unarchive(bytes, length, nullptr);
}

UnarchiveResult KeyedUnarchiver::unarchiveObjectWithData(const uint8_t* bytes, size_t length,
    const std::vector<std::string>& onlyClasses)
{
    return unarchive(bytes, length, &onlyClasses);
}

UnarchiveResult KeyedUnarchiver::unarchive(const uint8_t* bytes, size_t length, const std::vector<std::string>* onlyClasses)
{
    if (!bytes || length == 0)
        return refusal("empty archive");
    // Runs before plist_from_memory, so bytes it objects to do not reach libplist. An empty
    // message means no objection.
    if (auto shape = PlistShapeCheck::check(bytes, length, kMaxNestingDepth); !shape.empty())
        return refusal(shape);
    plist_t parsed = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(bytes), static_cast<uint32_t>(length), &parsed);
    // Owns the tree until this function returns. The unarchiver keeps borrowed pointers into it,
    // so the holder must outlive the decoding; decoded strings and data are copies and do not
    // depend on it.
    PlistHolder holder(parsed);
    if (!parsed)
        return refusal("not a property list");
    if (!isType(parsed, PLIST_DICT))
        return refusal("not a keyed archive: the property list is no dictionary");
    plist_t archiver = plist_dict_get_item(parsed, "$archiver");
    if (!isType(archiver, PLIST_STRING) || stringOf(archiver) != "NSKeyedArchiver")
        return refusal("not a keyed archive: $archiver is not \"NSKeyedArchiver\"");
    plist_t objects = plist_dict_get_item(parsed, "$objects");
    if (!isType(objects, PLIST_ARRAY))
        return refusal("$objects is not an array");
    plist_t top = plist_dict_get_item(parsed, "$top");
    if (!isType(top, PLIST_DICT))
        return refusal("$top is missing");
    // An absent "root" arrives as a null node and gives nullopt. A root reference to UID 0 is
    // accepted and yields nil without an error.
    auto rootUID = uidOf(plist_dict_get_item(top, "root"));
    if (!rootUID)
        return refusal("$top has no root reference");

    KeyedUnarchiver unarchiver(objects, onlyClasses);
    Value root = unarchiver.decodeReference(*rootUID);
    // Part of the graph may exist by now, but a failed archive gives no partial result.
    if (unarchiver.failed())
        return refusal(unarchiver.error_);
    return {root, {}};
}

void KeyedUnarchiver::failWithError(std::string message)
{
    // Keeps the first message, which is nearest the cause. An empty one is replaced by a text,
    // because an empty error in the result stands for success.
    if (error_.empty())
        error_ = message.empty() ? "refused by a decoder" : std::move(message);
}

// Resolves one UID and decodes its entry at first use. UID 0 is nil; after a failure nil comes
// back for other references too, so callers unwind without decoding more.
Value KeyedUnarchiver::decodeReference(uint64_t uid)
{
    if (failed() || uid == 0)
        return {};
    if (uid >= objectCount_) {
        failWithError("reference " + std::to_string(uid) + " past the " + std::to_string(objectCount_)
            + " objects of the archive");
        return {};
    }
    switch (states_[uid]) {
    case State::Done:
        return decoded_[uid];
    // An entry reaches decoded_ only when it is complete, so there is nothing to hand out while it
    // is still being decoded. An array at UID 1 whose NS.objects refers to UID 1 ends here.
    case State::Decoding:
        failWithError("reference cycle: " + objectName(uid) + " refers back to itself");
        return {};
    case State::Unseen:
        break;
    }
    // depth_ counts the entries being decoded around this one. Entries already done return above,
    // so repeated use of a shared object adds no depth.
    if (depth_ >= kMaxNestingDepth) {
        failWithError("objects nested deeper than " + std::to_string(kMaxNestingDepth) + " levels");
        return {};
    }
    // Must be set before decodeEntry, which can come back here with the same uid; otherwise a
    // cycle would recurse up to the depth limit and be reported as deep nesting.
    states_[uid] = State::Decoding;
    ++depth_;
    Value v = decodeEntry(uid);
    --depth_;
    states_[uid] = State::Done;
    // After a failure v may be a partly filled container, so nil is stored in its place.
    decoded_[uid] = failed() ? Value() : v;
    return decoded_[uid];
}

Value KeyedUnarchiver::decodeEntry(uint64_t uid)
{
    // The cast loses nothing: uid is below objectCount_, which comes from libplist's 32-bit array
    // size.
    plist_t node = plist_array_get_item(objects_, static_cast<uint32_t>(uid));
    if (auto n = numberOf(node))
        return *n;
    switch (node ? plist_get_node_type(node) : PLIST_NONE) {
    case PLIST_STRING:
        return stringOf(node);
    case PLIST_DATA:
        return dataOf(node);
    case PLIST_DICT:
        if (auto className = classNameOf(node, uid))
            return decodeClassed(node, *className, uid);
        // classNameOf has already recorded why there is no name.
        return {};
    default:
        failWithError(objectName(uid) + " has a type no archived object has");
        return {};
    }
}

std::optional<std::string> KeyedUnarchiver::classNameOf(PlistNode object, uint64_t uid)
{
    plist_t classRef = plist_dict_get_item(object, "$class");
    if (!classRef) {
        failWithError(objectName(uid) + " has no $class");
        return std::nullopt;
    }
    auto classUID = uidOf(classRef);
    if (!classUID) {
        failWithError("$class of " + objectName(uid) + " is not a reference");
        return std::nullopt;
    }
    // The class dictionary is read directly and not through decodeReference, where it would be
    // refused for having no "$class" of its own. A class reference to UID 0 finds the string
    // "$null" and fails the dictionary test below.
    plist_t classDict =
        *classUID < objectCount_ ? plist_array_get_item(objects_, static_cast<uint32_t>(*classUID)) : nullptr;
    plist_t name = isType(classDict, PLIST_DICT) ? plist_dict_get_item(classDict, "$classname") : nullptr;
    if (!isType(name, PLIST_STRING)) {
        failWithError("$class of " + objectName(uid) + " does not lead to a class with a $classname");
        return std::nullopt;
    }
    return stringOf(name);
}

// The built-in classes are settled first, so they are accepted whatever onlyClasses_ holds; the
// list and the registry decide about the remaining names.
Value KeyedUnarchiver::decodeClassed(PlistNode object, const std::string& className, uint64_t uid)
{
    if (className == "NSArray" || className == "NSMutableArray")
        return decodeArray(object, uid);
    if (className == "NSDictionary" || className == "NSMutableDictionary")
        return decodeDictionary(object, uid);
    if (className == "NSNull")
        return NullValue();
    // The string and data classes hold their value in one field.
    auto field = [&](const char* key, plist_type type, const char* what) -> plist_t {
        plist_t node = plist_dict_get_item(object, key);
        // A missing field is refused like one of the wrong type, since its node is null.
        if (!isType(node, type))
            failWithError(std::string(key) + " of " + objectName(uid) + " is not " + what);
        return failed() ? nullptr : node;
    };
    if (className == "NSString" || className == "NSMutableString") {
        plist_t s = field("NS.string", PLIST_STRING, "a string");
        return s ? Value(stringOf(s)) : Value();
    }
    if (className == "NSData" || className == "NSMutableData") {
        plist_t d = field("NS.data", PLIST_DATA, "data");
        return d ? dataOf(d) : Value();
    }

    // A null onlyClasses_ sets no limit, while an empty list refuses whatever is not built in.
    // Nested objects pass through here as well, so the list has to name their classes too.
    if (onlyClasses_ && std::find(onlyClasses_->begin(), onlyClasses_->end(), className) == onlyClasses_->end()) {
        failWithError("class " + quoted(className) + " (" + objectName(uid) + ") is not expected here");
        return {};
    }
    auto decoder = ArchiveClassRegistry::decoderForClass(className);
    if (!decoder) {
        failWithError("unknown class " + quoted(className) + " (" + objectName(uid) + ")");
        return {};
    }
    // The decoder reads its keys from the last frame. Its decodeObjectForKey calls can push frames
    // for nested objects, and the pop after each one makes the outer object current again.
    frames_.push_back(object);
    ObjectRef decoded = decoder(*this);
    frames_.pop_back();
    // If the decoder gave up because of an error already recorded, that earlier message stays.
    if (!decoded)
        failWithError("the decoder of class " + quoted(className) + " refused " + objectName(uid));
    return decoded;
}

Value KeyedUnarchiver::decodeArray(PlistNode object, uint64_t uid)
{
    plist_t refs = plist_dict_get_item(object, "NS.objects");
    if (!isType(refs, PLIST_ARRAY)) {
        failWithError("NS.objects of " + objectName(uid) + " is not an array");
        return {};
    }
    auto array = std::make_shared<Array>();
    uint32_t count = plist_array_get_size(refs);
    // A failure ends the loop, and decodeReference then drops the partly filled array. A reference
    // to UID 0 adds a nil item, so positions hold: references 5, 0, 7 give three items.
    for (uint32_t i = 0; i < count && !failed(); ++i) {
        auto item = uidOf(plist_array_get_item(refs, i));
        if (!item)
            failWithError("NS.objects of " + objectName(uid) + " holds something other than references");
        else
            array->addObject(decodeReference(*item));
    }
    return array;
}

Value KeyedUnarchiver::decodeDictionary(PlistNode object, uint64_t uid)
{
    plist_t keys = plist_dict_get_item(object, "NS.keys");
    plist_t refs = plist_dict_get_item(object, "NS.objects");
    if (!isType(keys, PLIST_ARRAY) || !isType(refs, PLIST_ARRAY)) {
        failWithError("NS.keys or NS.objects of " + objectName(uid) + " is not an array");
        return {};
    }
    uint32_t count = plist_array_get_size(keys);
    // Keys and objects are paired by index, so unequal counts would leave a key or an object
    // without its partner.
    if (plist_array_get_size(refs) != count) {
        failWithError("NS.keys and NS.objects of " + objectName(uid) + " differ in count");
        return {};
    }
    auto dict = std::make_shared<Dict>();
    for (uint32_t i = 0; i < count && !failed(); ++i) {
        auto keyUID = uidOf(plist_array_get_item(keys, i));
        auto itemUID = uidOf(plist_array_get_item(refs, i));
        if (!keyUID || !itemUID) {
            failWithError("NS.keys or NS.objects of " + objectName(uid) + " holds something other than references");
            break;
        }
        Value key = decodeReference(*keyUID);
        if (failed())
            break;
        // Also refuses a key reference to UID 0, which decodes to nil.
        if (!key.isString()) {
            failWithError("a key of dictionary " + objectName(uid) + " is not a string");
            break;
        }
        // Dict::setObject removes the key when given nil, so a pair whose object is UID 0 leaves
        // no entry. If a key occurs twice, the later pair decides.
        dict->setObject(decodeReference(*itemUID), key.string());
    }
    return dict;
}

// Gives a borrowed node, or null for an absent key or when no decoder is running. Because of the
// escaping, a decoder that asks for "$class" looks up "$$class" and does not meet the archive's
// own entry.
KeyedUnarchiver::PlistNode KeyedUnarchiver::valueForKey(const std::string& key) const
{
    if (frames_.empty())
        return nullptr;
    return plist_dict_get_item(frames_.back(), KeyedArchiver::escapedKey(key).c_str());
}

// Lets a decoder tell an absent key from a stored 0, false or nil, which the decode operations
// return alike. A reference to "$null" counts as present.
bool KeyedUnarchiver::containsValueForKey(const std::string& key) const
{
    return valueForKey(key) != nullptr;
}

// An absent key is no error and gives nullopt, which the typed operations turn into zero or false.
// A value that is present but not a number fails the whole archive.
std::optional<Number> KeyedUnarchiver::numberForKey(const std::string& key)
{
    plist_t value = failed() ? nullptr : valueForKey(key);
    if (!value)
        return std::nullopt;
    auto n = numberOf(value);
    if (!n)
        failWithError("the value for key " + quoted(key) + " is not a number");
    return n;
}

bool KeyedUnarchiver::decodeBoolForKey(const std::string& key)
{
    auto n = numberForKey(key);
    return n && n->boolValue();
}

int KeyedUnarchiver::decodeIntForKey(const std::string& key)
{
    auto n = numberForKey(key);
    return n ? n->intValue() : 0;
}

int32_t KeyedUnarchiver::decodeInt32ForKey(const std::string& key)
{
    return decodeIntForKey(key);
}

int64_t KeyedUnarchiver::decodeInt64ForKey(const std::string& key)
{
    auto n = numberForKey(key);
    return n ? n->int64Value() : 0;
}

float KeyedUnarchiver::decodeFloatForKey(const std::string& key)
{
    // Narrows the double that KeyedArchiver::encodeFloat widened on writing.
    return static_cast<float>(decodeDoubleForKey(key));
}

double KeyedUnarchiver::decodeDoubleForKey(const std::string& key)
{
    auto n = numberForKey(key);
    return n ? n->doubleValue() : 0.0;
}

// An absent key gives nil without an error, but a value written in place, such as a plain string,
// is refused because objects are held by reference. Two keys with the same UID give the same
// shared object.
Value KeyedUnarchiver::decodeObjectForKey(const std::string& key)
{
    plist_t value = failed() ? nullptr : valueForKey(key);
    if (!value)
        return {};
    auto uid = uidOf(value);
    if (!uid) {
        failWithError("the value for key " + quoted(key) + " is not an object reference");
        return {};
    }
    return decodeReference(*uid);
}
