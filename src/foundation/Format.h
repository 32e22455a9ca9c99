#pragma once

#include "Value.h"

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// printf-like text with "%@". One pass over fmt; arguments are taken in order and their
// text is never scanned again, so an argument holding "%@" or "%n" comes out as it is.
//
// Conversions: %@ and %s (the argument's description()), %d %i (signed), %u (unsigned),
// %x %X (hex), %f, %%. Flags - 0 + space #, a width and a precision ("%02d", "%5.2f",
// "%.3s") follow printf; length modifiers (h l ll q z j t L) are accepted and ignored,
// integers are always printed at 64 bits. An argument of another kind is converted:
// numbers by their C casts, anything else gives 0 for a numeric conversion. A conversion
// past the last argument gives nothing; an unknown conversion is copied literally. There
// is no %n.
std::string format(std::string_view fmt, const std::vector<Value>& args);

namespace formatDetail {

template <class T>
Value toValue(const T& v)
{
    if constexpr (std::is_same_v<T, Value>)
        return v;
    else if constexpr (std::is_same_v<T, bool>)
        return Value::boolean(v);
    else if constexpr (std::is_same_v<T, char>) // signedness of char differs by platform
        return Value::integer(v);
    else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
        return Value::integer(v);
    else if constexpr (std::is_integral_v<T>)
        return Value::unsignedInteger(v);
    else if constexpr (std::is_floating_point_v<T>)
        return Value::real(static_cast<double>(v));
    else if constexpr (std::is_convertible_v<const T&, const char*>)
        return Value(static_cast<const char*>(v)); // a null pointer gives ""
    else if constexpr (std::is_convertible_v<const T&, std::string_view>)
        return Value(std::string(std::string_view(v)));
    else
        return Value(v);
}

} // namespace formatDetail

// format(fmt, a, b, ...) with C++ values: integers keep their signedness, bools stay bools.
template <class... Args>
std::string format(std::string_view fmt, const Args&... args)
{
    return format(fmt, std::vector<Value>{formatDetail::toValue(args)...});
}
