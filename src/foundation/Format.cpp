#include "Format.h"

#include <algorithm>
#include <cstdio>

namespace {

struct Spec {
    std::string flags;
    int width = -1;
    int precision = -1;
    char conversion = 0;
};

// Saturates instead of overflowing; no real format asks for more.
int readCount(std::string_view fmt, size_t& pos)
{
    int n = 0;
    while (pos < fmt.size() && fmt[pos] >= '0' && fmt[pos] <= '9') {
        n = std::min(n * 10 + (fmt[pos] - '0'), 9999);
        ++pos;
    }
    return n;
}

// Parses what follows a '%' up to the conversion character; pos ends on it (or at the end).
Spec parseSpec(std::string_view fmt, size_t& pos)
{
    Spec s;
    while (pos < fmt.size() && std::string_view("-0+ #").find(fmt[pos]) != std::string_view::npos)
        s.flags += fmt[pos++];
    if (pos < fmt.size() && fmt[pos] >= '0' && fmt[pos] <= '9')
        s.width = readCount(fmt, pos);
    if (pos < fmt.size() && fmt[pos] == '.') {
        ++pos;
        s.precision = readCount(fmt, pos);
    }
    while (pos < fmt.size() && std::string_view("hlqLzjt").find(fmt[pos]) != std::string_view::npos)
        ++pos;
    if (pos < fmt.size())
        s.conversion = fmt[pos];
    return s;
}

template <class T>
std::string printfOne(const Spec& s, const char* length, T value)
{
    std::string pattern = "%" + s.flags;
    if (s.width >= 0)
        pattern += std::to_string(s.width);
    if (s.precision >= 0)
        pattern += "." + std::to_string(s.precision);
    pattern += length;
    pattern += s.conversion;
    int n = std::snprintf(nullptr, 0, pattern.c_str(), value);
    if (n <= 0)
        return {};
    std::string out(static_cast<size_t>(n), '\0');
    std::snprintf(out.data(), out.size() + 1, pattern.c_str(), value);
    return out;
}

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Width and precision of a text count characters, not bytes, so a name is never cut
// inside a UTF-8 sequence.
std::string padText(const Spec& s, std::string text)
{
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (isContinuationByte(text[i]))
            continue;
        if (s.precision >= 0 && chars == static_cast<size_t>(s.precision)) {
            text.resize(i);
            break;
        }
        ++chars;
    }
    if (s.width < 0 || chars >= static_cast<size_t>(s.width))
        return text;
    std::string pad(static_cast<size_t>(s.width) - chars, ' ');
    return s.flags.find('-') != std::string::npos ? text + pad : pad + text;
}

Number numberOf(const Value& v)
{
    return v.isNumber() ? v.number() : Number::fromInt(0);
}

std::string convert(const Spec& s, const Value& arg)
{
    switch (s.conversion) {
    case '@':
    case 's':
        return padText(s, arg.description());
    case 'd':
    case 'i':
        return printfOne(s, "ll", static_cast<long long>(numberOf(arg).int64Value()));
    case 'u':
    case 'x':
    case 'X':
        return printfOne(s, "ll", static_cast<unsigned long long>(numberOf(arg).uint64Value()));
    case 'f':
        return printfOne(s, "", numberOf(arg).doubleValue());
    }
    return {};
}

bool isConversion(char c)
{
    return std::string_view("@sdiuxXf").find(c) != std::string_view::npos;
}

} // namespace

std::string format(std::string_view fmt, const std::vector<Value>& args)
{
    std::string out;
    out.reserve(fmt.size());
    size_t next = 0;
    size_t pos = 0;
    while (pos < fmt.size()) {
        if (fmt[pos] != '%') {
            out += fmt[pos++];
            continue;
        }
        size_t start = pos++;
        if (pos < fmt.size() && fmt[pos] == '%') {
            out += '%';
            ++pos;
            continue;
        }
        Spec spec = parseSpec(fmt, pos);
        if (!isConversion(spec.conversion)) {
            // Copied as text; the character that ended it is read again as ordinary text,
            // or as the start of the next conversion if it is a '%'.
            out += fmt.substr(start, pos - start);
            continue;
        }
        ++pos;
        if (next < args.size())
            out += convert(spec, args[next]);
        ++next;
    }
    return out;
}
