#pragma once

#include "Number.h"
#include "UnarchiveResult.h"
#include "Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Reads the keyed archives that KeyedArchiver writes, as binary or XML property lists
// (layout in docs/formats/keyed-archive.md). It is the only door through which archives
// read from files come in (session files, snapshot files, catalogue files), and those
// files are outside input: callers rely on its refusals and check nothing again.
//
// It refuses, with an error text and a nil root, never with a crash: bytes that are no
// property list or not of the keyed-archive form; unknown class names (the built-in ones
// and those of ArchiveClassRegistry are known); a reference past "$objects"; a reference to
// an object still being decoded (a cycle); objects nested deeper than kMaxNestingDepth
// (and property lists nested deeper, or binary ones that expand far past their size, which
// libplist cannot read safely); and every field of the wrong type. An object referenced
// twice is decoded once and both references give the same object.
//
// Built-in classes: NSArray and NSMutableArray ("NS.objects"), NSDictionary and
// NSMutableDictionary ("NS.keys" and "NS.objects"; string keys only), NSString and
// NSMutableString (a string in "$objects" or "NS.string"), NSData and NSMutableData
// (data in "$objects" or "NS.data"), NSNull, and numbers as property-list scalars.
//
// Integers: libplist 2.2 keeps only the 64 bits of an integer, not whether it was signed,
// so every integer decodes as a signed Number (Number::fromInt of the two's-complement
// bits); uint64Value() of it gives an unsigned value back bit for bit. Bools and reals keep
// their kind.
//
// A registered decoder reads the object it stands on through the decode...ForKey
// operations below. One unarchiver serves one call on one thread.
class KeyedUnarchiver {
public:
    static constexpr size_t kMaxNestingDepth = 100;

    static UnarchiveResult unarchiveObjectWithData(const uint8_t* bytes, size_t length);
    static UnarchiveResult unarchiveObjectWithData(const std::vector<uint8_t>& bytes);
    // The same, decoding of the registered classes only those named in onlyClasses (the
    // built-in ones are always decoded): a file that must hold a Volume and plain records
    // refuses an archive of anything else before its decoder runs.
    static UnarchiveResult unarchiveObjectWithData(const uint8_t* bytes, size_t length,
        const std::vector<std::string>& onlyClasses);

    KeyedUnarchiver(const KeyedUnarchiver&) = delete;
    KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

    bool containsValueForKey(const std::string& key) const;
    // The typed reads take an integer, a bool or a real and convert it as C does (an int
    // keeps the low 32 bits); an absent key gives 0 or false. Any other kind of value
    // refuses the archive and gives 0.
    bool decodeBoolForKey(const std::string& key);
    int decodeIntForKey(const std::string& key);
    int32_t decodeInt32ForKey(const std::string& key);
    int64_t decodeInt64ForKey(const std::string& key);
    float decodeFloatForKey(const std::string& key);
    double decodeDoubleForKey(const std::string& key);
    // Nil when the key is absent or refers to "$null"; a value that is no reference
    // refuses the archive.
    Value decodeObjectForKey(const std::string& key);

    // Refuses the archive; the first error is the one reported. Decoders call it when a
    // value has the wrong type, and may stop reading once failed() is true.
    void failWithError(std::string message);
    bool failed() const { return !error_.empty(); }

private:
    using PlistNode = void*; // a libplist node (plist_t)

    explicit KeyedUnarchiver(PlistNode objects, const std::vector<std::string>* onlyClasses);
    static UnarchiveResult unarchive(const uint8_t* bytes, size_t length, const std::vector<std::string>* onlyClasses);

    Value decodeReference(uint64_t uid);
    Value decodeEntry(uint64_t uid);
    Value decodeClassed(PlistNode object, const std::string& className, uint64_t uid);
    Value decodeArray(PlistNode object, uint64_t uid);
    Value decodeDictionary(PlistNode object, uint64_t uid);
    std::optional<std::string> classNameOf(PlistNode object, uint64_t uid);
    std::optional<Number> numberForKey(const std::string& key);
    PlistNode valueForKey(const std::string& key) const;

    PlistNode objects_;
    const std::vector<std::string>* onlyClasses_; // all registered ones when null
    uint64_t objectCount_;
    std::vector<Value> decoded_;
    enum class State : uint8_t { Unseen, Decoding, Done };
    std::vector<State> states_;
    // The objects whose registered decoders are running, innermost last.
    std::vector<PlistNode> frames_;
    size_t depth_ = 0;
    std::string error_;
};
