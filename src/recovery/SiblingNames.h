#pragma once

#include "NewDir.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

// The names a folder's children bear, so that many entries can be placed into one folder
// without reading all its children for each: every answer is the one
// TreePostProcessing::suggestedRepeatFileName gives for the folder as it stands, with the
// same repeatCount update. Built from the folder's children when made; each child added to
// the folder afterwards must be told with added(). Children keep their names while they are
// indexed; the index reads a child's name, never a copy, so a stale index gives wrong
// answers but never reads freed units.
class SiblingNames {
public:
    explicit SiblingNames(const NewDir* folder);

    // The unique name for an entry named name about to be added to the folder.
    std::u16string suggestedName(std::u16string_view name);
    // The child was just appended to the folder, under its present name.
    void added(NewDir* child);

    // The one rule both share: underscores go before the last "." of the name, or at its end.
    static size_t underscoresAt(std::u16string_view name);
    static std::u16string withUnderscores(std::u16string_view name, size_t count);
    // The first same-named child remembers how many underscores the last repeat took.
    static void noteRepeat(NewDir* first, size_t underscores);

private:
    // The first child, in list order, bearing exactly the name; null when none does.
    NewDir* firstBearing(std::u16string_view name) const;

    // By hash of the name, the first child bearing each name.
    std::unordered_multimap<size_t, NewDir*> first_;
};
