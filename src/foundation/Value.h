#pragma once

#include "Number.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class Array;
class Dict;
class Archivable;

using ArrayRef = std::shared_ptr<Array>;
using DictRef = std::shared_ptr<Dict>;
using DataRef = std::shared_ptr<std::vector<uint8_t>>;
using ObjectRef = std::shared_ptr<Archivable>;

// The null object that can stand in an array or dictionary (unlike nil, which is absence).
struct NullValue {
    bool operator==(const NullValue&) const { return true; }
};

// One element of a record: nil, null, a UTF-8 string, a number, bytes, an array,
// a dictionary or an archivable object. Containers and objects are shared by reference.
class Value {
public:
    Value() = default;
    Value(NullValue v) : v_(v) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(const char* s) : v_(std::string(s ? s : "")) {}
    Value(Number n) : v_(n) {}
    Value(DataRef d) : v_(std::move(d)) {}
    Value(ArrayRef a) : v_(std::move(a)) {}
    Value(DictRef d) : v_(std::move(d)) {}
    Value(ObjectRef o) : v_(std::move(o)) {}
    template <class T>
        requires std::is_base_of_v<Archivable, T>
    Value(std::shared_ptr<T> o) : v_(ObjectRef(std::move(o)))
    {
    }

    // Shorthands for boxed numbers.
    static Value boolean(bool b) { return Number::fromBool(b); }
    static Value integer(int64_t i) { return Number::fromInt(i); }
    static Value unsignedInteger(uint64_t u) { return Number::fromUInt(u); }
    static Value real(double d) { return Number::fromDouble(d); }
    static Value data(std::vector<uint8_t> bytes);

    bool isNil() const { return std::holds_alternative<std::monostate>(v_); }
    bool isNull() const { return std::holds_alternative<NullValue>(v_); }
    bool isString() const { return std::holds_alternative<std::string>(v_); }
    bool isNumber() const { return std::holds_alternative<Number>(v_); }
    bool isData() const { return std::holds_alternative<DataRef>(v_); }
    bool isArray() const { return std::holds_alternative<ArrayRef>(v_); }
    bool isDict() const { return std::holds_alternative<DictRef>(v_); }
    bool isObject() const { return std::holds_alternative<ObjectRef>(v_); }

    // Accessors answer an empty value of their kind when the value holds another kind.
    const std::string& string() const;
    Number number() const;
    DataRef data() const;
    ArrayRef array() const;
    DictRef dict() const;
    ObjectRef object() const;
    template <class T>
    std::shared_ptr<T> objectAs() const
    {
        return std::dynamic_pointer_cast<T>(object());
    }

    // The text "%@" shows for this value.
    std::string description() const;

    // Structural equality; objects compare by identity.
    bool operator==(const Value& other) const;

private:
    std::variant<std::monostate, NullValue, std::string, Number, DataRef, ArrayRef, DictRef, ObjectRef> v_;
};
