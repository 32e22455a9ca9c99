#pragma once

#include "Value.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Writes a value graph as a keyed archive: a property list with "$archiver"
// "NSKeyedArchiver", "$version" 100000, "$top" {"root": UID} and "$objects", whose entry 0
// is the string "$null" (UID 0 is nil). Strings, numbers and data stand in "$objects"
// themselves; arrays, dictionaries, null and Archivable objects are dictionaries with a
// "$class" reference to a shared class dictionary ("$classname", "$classes"). The layout is
// written up in docs/formats/keyed-archive.md.
//
// A container or object held several times (the same shared_ptr) is written once and
// referenced by one UID; equal strings are written once too. Numbers keep their kind as far
// as a property list can: bools as booleans, doubles as reals, signed and unsigned values
// both as integers (an unsigned value above INT64_MAX is stored by its 64 bits). libplist
// takes C strings, so a string ends at its first NUL byte.
//
// An archiver lives for one archiving call; Archivable::encodeWithCoder receives it and
// writes its keys through the encode operations, which belong to the object being encoded.
class KeyedArchiver {
public:
    // The binary property list; empty only if libplist fails to serialise.
    static std::vector<uint8_t> archivedDataWithRootObject(const Value& root);
    // The same archive as an XML property list.
    static std::string archivedXMLWithRootObject(const Value& root);

    KeyedArchiver(const KeyedArchiver&) = delete;
    KeyedArchiver& operator=(const KeyedArchiver&) = delete;

    // For encodeWithCoder; outside it they write nothing.
    void encodeBool(bool value, const std::string& key);
    void encodeInt(int value, const std::string& key);
    void encodeInt32(int32_t value, const std::string& key);
    void encodeInt64(int64_t value, const std::string& key);
    void encodeFloat(float value, const std::string& key);
    void encodeDouble(double value, const std::string& key);
    // Nil writes a reference to "$null".
    void encodeObject(const Value& value, const std::string& key);

    // Keys of objects that begin with '$' get a second '$', so they never meet "$class".
    static std::string escapedKey(const std::string& key);

private:
    using PlistNode = void*; // a libplist node (plist_t)

    KeyedArchiver();
    ~KeyedArchiver();

    void encodeRoot(const Value& root);
    uint64_t encodeValue(const Value& value);
    PlistNode encodeContainer(const Value& value);
    uint64_t classUID(const std::string& className, const std::vector<std::string>& classes);
    uint64_t appendObject(PlistNode node);
    void setForKey(PlistNode node, const std::string& key);

    PlistNode top_;
    PlistNode objects_;
    PlistNode current_ = nullptr;
    std::map<const void*, uint64_t> uidsByIdentity_;
    std::map<std::string, uint64_t> uidsByString_;
    std::map<std::string, uint64_t> uidsByClass_;
    // Keeps every object that has a UID alive, so that a temporary encoded inside
    // encodeWithCoder cannot free its address for another object to be taken for it.
    std::vector<Value> retained_;
};
