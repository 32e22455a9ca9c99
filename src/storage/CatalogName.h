#pragma once

#include "HFSPlusCatalogKey_.h"

#include <string>

// The text of a catalog name in host order (after conversion). A stored length past 255
// is cut to 255 units; decoding never fails, so a damaged name still gives a text.
class CatalogName {
public:
    static std::u16string units(const HFSUniStr255_& name);
    static std::string toUtf8(const HFSUniStr255_& name);
};
