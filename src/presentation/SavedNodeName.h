#pragma once

#include "NewDir.h"

#include <string>

// The name saving gives a node: its view item's name as the outline shows it ("%@ [%d]" of
// the name and the number of children for an extension folder of the file-types view), or
// the node's own name when it has no item. Saving reads the items on its worker: neither the
// tree nor its items change while a save runs.
class SavedNodeName {
public:
    static std::u16string of(const NewDir* node);
};
