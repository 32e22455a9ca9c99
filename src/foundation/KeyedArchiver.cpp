/*
 * Turns a Value graph into a libplist tree and serialises it as binary or XML. The static entry
 * points build one archiver, let encodeRoot walk the graph and write out top_. encodeValue finds
 * or assigns a UID, which is an index into objects_; encodeContainer writes the contents and calls
 * encodeValue again for what they hold. While an Archivable object writes its keys, current_
 * points at its dictionary and the encode operations add to it.
 */
#include "KeyedArchiver.h"

#include "Archivable.h"
#include "Array.h"
#include "Dict.h"

#include <plist/plist.h>

namespace {

// The identity under which the one NSNull object is written.
const char kNullIdentity = 0;

// The address that stands for a value when sharing is decided: the target of its shared reference,
// or one fixed address for null. Strings and numbers have none here; encodeValue deals with them
// before it asks.
const void* identityOf(const Value& v)
{
    if (v.isNull())
        return &kNullIdentity;
    if (v.isData())
        return v.data().get();
    if (v.isArray())
        return v.array().get();
    if (v.isDict())
        return v.dict().get();
    if (v.isObject())
        return v.object().get();
    return nullptr;
}

plist_t numberNode(const Number& n)
{
    switch (n.kind()) {
    case Number::Kind::Bool:
        return plist_new_bool(n.boolValue());
    case Number::Kind::Double:
        return plist_new_real(n.doubleValue());
    case Number::Kind::Unsigned:
        return plist_new_uint(n.uint64Value());
    case Number::Kind::Signed:
        break;
    }
    // The signed case leaves the switch to get here. A negative number is stored by its bits: -1
    // goes in as 0xFFFFFFFFFFFFFFFF, and the unarchiver's cast to int64_t makes it -1 again.
    return plist_new_uint(static_cast<uint64_t>(n.int64Value()));
}

// The bytes of a libplist writer, copied out of its buffer.
template <class Bytes>
Bytes serialised(plist_t top, void (*write)(plist_t, char**, uint32_t*), void (*release)(char*))
{
    char* bytes = nullptr;
    uint32_t length = 0;
    write(top, &bytes, &length);
    if (!bytes)
        return {};
    Bytes out(bytes, bytes + length);
    // The buffer came from libplist, so it goes back through the release function paired with the
    // writer, once the copy is made.
    release(bytes);
    return out;
}

} // namespace

KeyedArchiver::KeyedArchiver() : top_(plist_new_dict()), objects_(plist_new_array())
{
    plist_dict_set_item(top_, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_dict_set_item(top_, "$version", plist_new_uint(100000));
    // The tree owns the array from here on, and the destructor's plist_free(top_) frees it too.
    // objects_ stays a borrowed pointer for appending.
    plist_dict_set_item(top_, "$objects", objects_);
    // Has to be the first entry appended, because UID 0 means nil.
    plist_array_append_item(objects_, plist_new_string("$null"));
}

KeyedArchiver::~KeyedArchiver()
{
    plist_free(top_);
}

std::vector<uint8_t> KeyedArchiver::archivedDataWithRootObject(const Value& root)
{
    KeyedArchiver archiver;
    archiver.encodeRoot(root);
    return serialised<std::vector<uint8_t>>(archiver.top_, plist_to_bin, plist_to_bin_free);
}

std::string KeyedArchiver::archivedXMLWithRootObject(const Value& root)
{
    KeyedArchiver archiver;
    archiver.encodeRoot(root);
    return serialised<std::string>(archiver.top_, plist_to_xml, plist_to_xml_free);
}

std::string KeyedArchiver::escapedKey(const std::string& key)
{
    // "$class" becomes "$$class"; "name" stays as it is. KeyedUnarchiver::valueForKey applies the
    // same mapping, so both sides must change together.
    return !key.empty() && key[0] == '$' ? "$" + key : key;
}

void KeyedArchiver::encodeRoot(const Value& root)
{
    plist_t top = plist_new_dict();
    // A nil root needs no case of its own: encodeValue returns 0, and "root" then refers to
    // "$null".
    plist_dict_set_item(top, "root", plist_new_uid(encodeValue(root)));
    plist_dict_set_item(top_, "$top", top);
}

void KeyedArchiver::encodeBool(bool value, const std::string& key)
{
    setForKey(plist_new_bool(value), key);
}

void KeyedArchiver::encodeInt(int value, const std::string& key)
{
    encodeInt64(value, key);
}

void KeyedArchiver::encodeInt32(int32_t value, const std::string& key)
{
    encodeInt64(value, key);
}

void KeyedArchiver::encodeInt64(int64_t value, const std::string& key)
{
    setForKey(plist_new_uint(static_cast<uint64_t>(value)), key);
}

void KeyedArchiver::encodeFloat(float value, const std::string& key)
{
    encodeDouble(value, key);
}

void KeyedArchiver::encodeDouble(double value, const std::string& key)
{
    setForKey(plist_new_real(value), key);
}

void KeyedArchiver::encodeObject(const Value& value, const std::string& key)
{
    // Tested before encodeValue runs: setForKey would drop only the reference, and the entries
    // encodeValue had added would stay in the archive.
    if (current_)
        setForKey(plist_new_uid(encodeValue(value)), key);
}

// Takes ownership of node: it is attached to the object being encoded, or freed when there is
// none.
void KeyedArchiver::setForKey(PlistNode node, const std::string& key)
{
    if (current_)
        plist_dict_set_item(current_, escapedKey(key).c_str(), node);
    else
        plist_free(node);
}

uint64_t KeyedArchiver::appendObject(PlistNode node)
{
    plist_array_append_item(objects_, node);
    // The UID is the index of the new entry, so the first call after construction returns 1.
    return plist_array_get_size(objects_) - 1;
}

// Returns the UID of value, writing its entry first if it has none yet. For a root array holding
// the string "a", the array takes UID 1, the string 2 and the array's class dictionary 3.
uint64_t KeyedArchiver::encodeValue(const Value& value)
{
    if (value.isString()) {
        auto [it, added] = uidsByString_.try_emplace(value.string(), 0);
        if (added)
            it->second = appendObject(plist_new_string(value.string().c_str()));
        return it->second;
    }
    // Numbers are not shared; two equal ones get two entries.
    if (value.isNumber())
        return appendObject(numberNode(value.number()));
    const void* identity = identityOf(value);
    if (!identity)
        return 0; // nil, or an empty reference
    if (auto it = uidsByIdentity_.find(identity); it != uidsByIdentity_.end())
        return it->second;

    // The UID is taken before the contents are written, so a graph that holds itself ends
    // in a reference instead of endless recursion.
    retained_.push_back(value);
    // The false node only holds the place. Entries for the contents are appended behind it, and
    // the finished container then replaces it at the same index.
    uint64_t uid = appendObject(plist_new_bool(false));
    uidsByIdentity_[identity] = uid;
    plist_array_set_item(objects_, encodeContainer(value), static_cast<uint32_t>(uid));
    return uid;
}

// Builds the node without appending it; encodeValue puts it in the reserved place. Data becomes a
// bare data node, the other kinds a dictionary.
KeyedArchiver::PlistNode KeyedArchiver::encodeContainer(const Value& value)
{
    if (auto data = value.data())
        return plist_new_data(reinterpret_cast<const char*>(data->data()), data->size());

    plist_t node = plist_new_dict();
    if (value.isNull()) {
        plist_dict_set_item(node, "$class", plist_new_uid(classUID("NSNull", {"NSNull", "NSObject"})));
    } else if (auto array = value.array()) {
        plist_t refs = plist_new_array();
        for (const Value& item : array->items())
            plist_array_append_item(refs, plist_new_uid(encodeValue(item)));
        plist_dict_set_item(node, "NS.objects", refs);
        plist_dict_set_item(node, "$class",
            plist_new_uid(classUID("NSMutableArray", {"NSMutableArray", "NSArray", "NSObject"})));
    } else if (auto dict = value.dict()) {
        // The two arrays run in parallel: entry i of keys belongs to entry i of objects, so both
        // must grow together.
        plist_t keys = plist_new_array();
        plist_t objects = plist_new_array();
        for (const auto& [key, item] : dict->items()) {
            plist_array_append_item(keys, plist_new_uid(encodeValue(key)));
            plist_array_append_item(objects, plist_new_uid(encodeValue(item)));
        }
        plist_dict_set_item(node, "NS.keys", keys);
        plist_dict_set_item(node, "NS.objects", objects);
        plist_dict_set_item(node, "$class",
            plist_new_uid(classUID("NSMutableDictionary", {"NSMutableDictionary", "NSDictionary", "NSObject"})));
    } else if (auto object = value.object()) {
        // encodeWithCoder may call encodeObject, which can come back here for another object.
        // Without restoring current_, the remaining keys of the outer object would not reach its
        // own dictionary.
        PlistNode outer = current_;
        current_ = node;
        object->encodeWithCoder(*this);
        current_ = outer;
        plist_dict_set_item(node, "$class", plist_new_uid(classUID(object->className(), object->classHierarchy())));
    }
    return node;
}

// Writes one class dictionary per class name. The hierarchy given with the first call for a name
// is the one stored; later calls only get its UID.
uint64_t KeyedArchiver::classUID(const std::string& className, const std::vector<std::string>& classes)
{
    auto [it, added] = uidsByClass_.try_emplace(className, 0);
    if (added) {
        plist_t names = plist_new_array();
        for (const std::string& name : classes)
            plist_array_append_item(names, plist_new_string(name.c_str()));
        plist_t node = plist_new_dict();
        plist_dict_set_item(node, "$classname", plist_new_string(className.c_str()));
        plist_dict_set_item(node, "$classes", names);
        it->second = appendObject(node);
    }
    return it->second;
}
