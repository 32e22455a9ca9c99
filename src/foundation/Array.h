#pragma once

#include "Value.h"

#include <initializer_list>
#include <vector>

// An ordered list of values, shared by reference (ArrayRef) like the records it holds.
class Array {
public:
    Array() = default;
    Array(std::initializer_list<Value> items) : items_(items) {}
    explicit Array(std::vector<Value> items) : items_(std::move(items)) {}

    static ArrayRef make(std::initializer_list<Value> items = {}) { return std::make_shared<Array>(items); }

    size_t count() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    // Out of range gives nil.
    Value objectAtIndex(size_t i) const { return i < items_.size() ? items_[i] : Value(); }
    void addObject(Value v) { items_.push_back(std::move(v)); }
    void insertObject(Value v, size_t at);
    void removeObjectAtIndex(size_t i);
    void removeAllObjects() { items_.clear(); }

    const std::vector<Value>& items() const { return items_; }
    std::vector<Value>& items() { return items_; }

private:
    std::vector<Value> items_;
};
