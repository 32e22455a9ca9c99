/*
 * Reads, prints and compares the variant behind a Value. The accessors probe it with std::get_if
 * and fall back to an empty result, so description and the comparison can try one kind after
 * another, and both go down into containers through the elements' own methods. Nothing here
 * changes a value.
 */
#include "Value.h"

#include "Archivable.h"
#include "Array.h"
#include "Dict.h"

namespace {

// string() returns a reference, so its fallback has to outlive the call.
const std::string kEmptyString;

// The four spaces go in after each newline, not at the start of the text, so "\na,\nb" becomes "\n
// a,\n    b". A nested container passes through here once per level and so gains one step for
// each.
std::string indentLines(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\n')
            out += "    ";
    }
    return out;
}

} // namespace

Value Value::data(std::vector<uint8_t> bytes)
{
    return Value(std::make_shared<std::vector<uint8_t>>(std::move(bytes)));
}

const std::string& Value::string() const
{
    auto p = std::get_if<std::string>(&v_);
    return p ? *p : kEmptyString;
}

Number Value::number() const
{
    auto p = std::get_if<Number>(&v_);
    return p ? *p : Number();
}

DataRef Value::data() const
{
    auto p = std::get_if<DataRef>(&v_);
    return p ? *p : nullptr;
}

ArrayRef Value::array() const
{
    auto p = std::get_if<ArrayRef>(&v_);
    return p ? *p : nullptr;
}

DictRef Value::dict() const
{
    auto p = std::get_if<DictRef>(&v_);
    return p ? *p : nullptr;
}

ObjectRef Value::object() const
{
    auto p = std::get_if<ObjectRef>(&v_);
    return p ? *p : nullptr;
}

std::string Value::description() const
{
    if (isNil())
        return "(null)";
    if (isNull())
        return "<null>";
    if (isString())
        return string();
    if (isNumber())
        return number().description();
    if (auto d = data()) {
        static const char hex[] = "0123456789abcdef";
        std::string out = "<";
        // A space precedes each byte whose index is a nonzero multiple of 4, so the bytes 1 to 5
        // print as <01020304 05>.
        for (size_t i = 0; i < d->size(); ++i) {
            if (i && i % 4 == 0)
                out += ' ';
            out += hex[(*d)[i] >> 4];
            out += hex[(*d)[i] & 15];
        }
        return out + ">";
    }
    if (auto a = array()) {
        std::string body;
        for (size_t i = 0; i < a->count(); ++i)
            body += "\n" + a->items()[i].description() + (i + 1 < a->count() ? "," : "");
        return "(" + indentLines(body) + "\n)";
    }
    if (auto d = dict()) {
        std::string body;
        for (const auto& [key, value] : d->items())
            body += "\n" + key + " = " + value.description() + ";";
        return "{" + indentLines(body) + "\n}";
    }
    if (auto o = object())
        return o->description();
    // Data, arrays, dictionaries and objects whose pointer is null fail the tests above and print
    // like nil.
    return "(null)";
}

bool Value::operator==(const Value& other) const
{
    if (v_.index() != other.v_.index())
        return false;
    // Comparing the variants directly would compare pointers, so bytes and containers are compared
    // by content here. A null pointer on the left skips these branches and equals only another
    // null of the same kind at the end.
    if (auto d = data())
        return other.data() && *d == *other.data();
    if (auto a = array())
        return other.array() && (a == other.array() || a->items() == other.array()->items());
    if (auto d = dict())
        return other.dict() && (d == other.dict() || d->items() == other.dict()->items());
    if (isObject())
        return object() == other.object();
    return v_ == other.v_;
}
