/*
 * Finds a free name for a new entry in a folder without rereading its children, through a hash
 * index that leads from each name to the first child bearing it. The constructor fills the index
 * through added(). suggestedName only proposes a name and updates repeatCount, so the caller must
 * append the child and report it with added() before asking again.
 */
#include "SiblingNames.h"

#include "NewDirStore.h"

#include <algorithm>
#include <functional>

namespace {

size_t hashOf(std::u16string_view name)
{
    return std::hash<std::u16string_view>{}(name);
}

} // namespace

SiblingNames::SiblingNames(const NewDir* folder)
{
    first_.reserve(folder->childrenArrayCount);
    for (NewDir* child : NewDirStore::children(folder))
        if (child)
            added(child);
}

std::u16string SiblingNames::suggestedName(std::u16string_view name)
{
    if (name.empty())
        return {};
    NewDir* first = firstBearing(name);
    if (!first)
        return std::u16string(name);
    size_t underscores = size_t(first->repeatCount) + 1;
    // With "a.txt" present and its repeatCount 0, the first try is "a_.txt"; if that is borne too,
    // "a__.txt" is returned and repeatCount becomes 2.
    std::u16string candidate = withUnderscores(name, underscores);
    while (firstBearing(candidate))
        candidate = withUnderscores(name, ++underscores);
    noteRepeat(first, underscores);
    return candidate;
}

void SiblingNames::added(NewDir* child)
{
    std::u16string_view name = NewDirStore::fileNameView(child);
    // An empty name is never asked for and never a repeat of another.
    if (!name.empty() && !firstBearing(name))
        first_.emplace(hashOf(name), child);
}

size_t SiblingNames::underscoresAt(std::u16string_view name)
{
    // Without a dot rfind gives npos, which the minimum turns into the end of the name. "a.tar.gz"
    // gives 5 and ".x" gives 0.
    return std::min(name.rfind(u'.'), name.size());
}

std::u16string SiblingNames::withUnderscores(std::u16string_view name, size_t count)
{
    size_t at = underscoresAt(name);
    std::u16string result;
    result.reserve(name.size() + count);
    result.append(name.substr(0, at));
    result.append(count, u'_');
    result.append(name.substr(at));
    return result;
}

void SiblingNames::noteRepeat(NewDir* first, size_t underscores)
{
    first->repeatCount = static_cast<uint16_t>(std::min<size_t>(underscores, 0xFFFF));
}

NewDir* SiblingNames::firstBearing(std::u16string_view name) const
{
    auto [from, to] = first_.equal_range(hashOf(name));
    // Different names can share a hash, so the text decides.
    for (auto it = from; it != to; ++it)
        if (NewDirStore::fileNameView(it->second) == name)
            return it->second;
    return nullptr;
}
