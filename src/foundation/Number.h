#pragma once

#include <cstdint>
#include <string>

// A boxed number that remembers what it was made from: archives and "%@" texts
// depend on telling a bool, a signed, an unsigned and a double apart.
class Number {
public:
    enum class Kind { Bool, Signed, Unsigned, Double };

    Number() = default;
    static Number fromBool(bool v);
    static Number fromInt(int64_t v);
    static Number fromUInt(uint64_t v);
    static Number fromDouble(double v);

    Kind kind() const { return kind_; }

    // Conversions follow C casts (an unsigned read of -1 is all bits set).
    bool boolValue() const;
    int intValue() const { return static_cast<int>(int64Value()); }
    uint32_t unsignedIntValue() const { return static_cast<uint32_t>(uint64Value()); }
    int64_t int64Value() const;
    uint64_t uint64Value() const;
    double doubleValue() const;

    // The text "%@" shows: "1"/"0" for bools, decimal integers, shortest round-trip doubles.
    std::string description() const;

    bool operator==(const Number& other) const;

private:
    Kind kind_ = Kind::Signed;
    union {
        int64_t i;
        uint64_t u;
        double d;
    } v_{.i = 0};
};
