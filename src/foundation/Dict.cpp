/*
 * Looks up, changes and reads typed entries of a string-keyed map. The typed reads use find, so
 * asking for a key does not create it.
 */
#include "Dict.h"

Value Dict::objectForKey(const std::string& key) const
{
    auto it = items_.find(key);
    return it == items_.end() ? Value() : it->second;
}

void Dict::setObject(Value v, const std::string& key)
{
    // After a nil, contains() is false for the key, not true with an empty value.
    if (v.isNil())
        items_.erase(key);
    else
        items_[key] = std::move(v);
}

std::string Dict::stringForKey(const std::string& key, const std::string& fallback) const
{
    auto it = items_.find(key);
    return it != items_.end() && it->second.isString() ? it->second.string() : fallback;
}

int64_t Dict::int64ForKey(const std::string& key, int64_t fallback) const
{
    auto it = items_.find(key);
    // The test is for a number of whatever kind, so a stored double or bool is converted, not
    // replaced by the fallback.
    return it != items_.end() && it->second.isNumber() ? it->second.number().int64Value() : fallback;
}

uint64_t Dict::uint64ForKey(const std::string& key, uint64_t fallback) const
{
    auto it = items_.find(key);
    return it != items_.end() && it->second.isNumber() ? it->second.number().uint64Value() : fallback;
}

bool Dict::boolForKey(const std::string& key, bool fallback) const
{
    auto it = items_.find(key);
    return it != items_.end() && it->second.isNumber() ? it->second.number().boolValue() : fallback;
}
