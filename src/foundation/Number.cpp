/*
 * Numbers are stored as a kind tag and one 64-bit union, and a read picks the union member from
 * the tag. Bools and both integer kinds share the same bits, so a signed read of an unsigned
 * number reinterprets it without a range check. Doubles are converted with explicit limits,
 * because casting an out-of-range double to an integer is undefined in C++.
 */
#include "Number.h"

#include <charconv>
#include <cmath>

Number Number::fromBool(bool v)
{
    Number n;
    n.kind_ = Kind::Bool;
    n.v_.i = v ? 1 : 0;
    return n;
}

Number Number::fromInt(int64_t v)
{
    Number n;
    n.kind_ = Kind::Signed;
    n.v_.i = v;
    return n;
}

Number Number::fromUInt(uint64_t v)
{
    Number n;
    n.kind_ = Kind::Unsigned;
    n.v_.u = v;
    return n;
}

Number Number::fromDouble(double v)
{
    Number n;
    n.kind_ = Kind::Double;
    n.v_.d = v;
    return n;
}

bool Number::boolValue() const
{
    return kind_ == Kind::Double ? v_.d != 0.0 : v_.u != 0;
}

int64_t Number::int64Value() const
{
    if (kind_ == Kind::Double) {
        if (std::isnan(v_.d))
            return 0;
        // This is 2^63, the first double that no longer fits; INT64_MAX itself has no exact
        // double.
        if (v_.d >= 9.2233720368547758e18)
            return INT64_MAX;
        if (v_.d <= -9.2233720368547758e18)
            return INT64_MIN;
        return static_cast<int64_t>(v_.d);
    }
    return v_.i;
}

uint64_t Number::uint64Value() const
{
    if (kind_ == Kind::Double) {
        // Negatives wrap through the signed read, so -1.0 gives all bits set; -0.5 falls through
        // and truncates to 0.
        if (std::isnan(v_.d) || v_.d <= -1.0)
            return static_cast<uint64_t>(int64Value());
        if (v_.d >= 1.8446744073709552e19)
            return UINT64_MAX;
        return static_cast<uint64_t>(v_.d);
    }
    return v_.u;
}

double Number::doubleValue() const
{
    switch (kind_) {
    case Kind::Double:
        return v_.d;
    case Kind::Unsigned:
        return static_cast<double>(v_.u);
    default:
        return static_cast<double>(v_.i);
    }
}

std::string Number::description() const
{
    switch (kind_) {
    case Kind::Bool:
        return v_.i ? "1" : "0";
    case Kind::Unsigned:
        return std::to_string(v_.u);
    case Kind::Signed:
        return std::to_string(v_.i);
    case Kind::Double: {
        if (std::isnan(v_.d))
            return "nan";
        if (std::isinf(v_.d))
            return v_.d > 0 ? "inf" : "-inf";
        char buf[64];
        auto res = std::to_chars(buf, buf + sizeof buf, v_.d);
        return std::string(buf, res.ptr);
    }
    }
    return {};
}

bool Number::operator==(const Number& other) const
{
    // The kind counts, so fromInt(1) differs from fromBool(true).
    if (kind_ != other.kind_)
        return false;
    return kind_ == Kind::Double ? v_.d == other.v_.d : v_.u == other.v_.u;
}
