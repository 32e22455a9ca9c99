#pragma once

#include "Value.h"

#include <initializer_list>
#include <map>
#include <string>
#include <utility>

// A record with string keys, shared by reference (DictRef). Keys keep their exact texts.
class Dict {
public:
    Dict() = default;
    Dict(std::initializer_list<std::pair<const std::string, Value>> items) : items_(items) {}

    static DictRef make(std::initializer_list<std::pair<const std::string, Value>> items = {})
    {
        return std::make_shared<Dict>(items);
    }

    size_t count() const { return items_.size(); }
    bool contains(const std::string& key) const { return items_.count(key) != 0; }
    // An absent key gives nil.
    Value objectForKey(const std::string& key) const;
    // Setting nil removes the key.
    void setObject(Value v, const std::string& key);
    void removeObjectForKey(const std::string& key) { items_.erase(key); }

    // Typed reads of boxed numbers and strings; absent or of another kind gives the fallback.
    std::string stringForKey(const std::string& key, const std::string& fallback = {}) const;
    int64_t int64ForKey(const std::string& key, int64_t fallback = 0) const;
    uint64_t uint64ForKey(const std::string& key, uint64_t fallback = 0) const;
    bool boolForKey(const std::string& key, bool fallback = false) const;

    const std::map<std::string, Value>& items() const { return items_; }

private:
    std::map<std::string, Value> items_;
};
