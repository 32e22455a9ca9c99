#pragma once

#include "SigCatalogue.h"
#include "SigCatalogueGoal.h"
#include "SigTableRow.h"

#include <cstdint>
#include <vector>

// Turns the rows of the catalogue table into the catalogue of one goal.
class SigTableCompiler {
public:
    // The goal's rows in catalogue order: categories in the order of their first row,
    // each category's rows in table order. The raw search meets the types in this order.
    static std::vector<const SigTableRow*> catalogueOrder(SigCatalogueGoal::Goal goal,
        const std::vector<SigTableRow>& rows);
    // 1 (a photo type, whose validator the extension chooses) for a photo row in a
    // catalogue searched by the photo method; otherwise the row's validator code.
    static uint32_t typeOfFile(SigCatalogueGoal::Goal goal, const SigTableRow& row);
    // Built-in, unmarked types with no user size; categoryID numbers the categories from 1.
    static SigCatalogue compile(SigCatalogueGoal::Goal goal, const std::vector<SigTableRow>& rows);
};
