/*
 * Builds one goal's catalogue as a two-level tree of category nodes with file type nodes below
 * them. catalogueOrder first filters and groups the rows, and compile then walks that list once,
 * opening a category node whenever the category changes. Each row becomes a Sig, with its
 * validator code from typeOfFile, held by a node under the latest category.
 */
#include "SigTableCompiler.h"

#include "Sig.h"
#include "SigNode.h"

#include <algorithm>

std::vector<const SigTableRow*> SigTableCompiler::catalogueOrder(SigCatalogueGoal::Goal goal,
    const std::vector<SigTableRow>& rows)
{
    std::vector<std::string> categories;
    for (const auto& row : rows) {
        if (row.holdsIn(goal) && std::find(categories.begin(), categories.end(), row.category) == categories.end())
            categories.push_back(row.category);
    }
    // Points into rows, so the caller must keep that vector alive and unchanged. Categories A, B,
    // A come out as rows 1, 3, 2.
    std::vector<const SigTableRow*> ordered;
    for (const auto& category : categories) {
        for (const auto& row : rows) {
            if (row.holdsIn(goal) && row.category == category)
                ordered.push_back(&row);
        }
    }
    return ordered;
}

uint32_t SigTableCompiler::typeOfFile(SigCatalogueGoal::Goal goal, const SigTableRow& row)
{
    // The photo flag wins over a validator code in the row; a row with neither yields 0.
    if (row.photo && SigCatalogueGoal::searchedByPhotoMethod(goal))
        return 1;
    return row.validator.value_or(0);
}

SigCatalogue SigTableCompiler::compile(SigCatalogueGoal::Goal goal, const std::vector<SigTableRow>& rows)
{
    SigCatalogue catalogue;
    for (const SigTableRow* row : catalogueOrder(goal, rows)) {
        // Comparing with the last node is enough only because catalogueOrder keeps a category's
        // rows adjacent.
        if (catalogue.empty() || catalogue.back()->category() != row->category) {
            auto category = std::make_shared<SigNode>();
            category->setFileTypeSigNode(SigNode::kCategoryNode);
            category->setCategory(row->category);
            catalogue.push_back(category);
        }
        Sig sig;
        sig.setPreInstalled(true);
        // The category node is already appended, so the first category gets 1.
        sig.setCategoryID(static_cast<uint8_t>(catalogue.size()));
        sig.setCategory(row->category);
        sig.setTypeOfFile(typeOfFile(goal, *row));
        sig.setSoftware(row->software);
        sig.setExtension(row->extension);
        sig.setOffset(static_cast<uint16_t>(row->offset));
        sig.setHeaderLength(static_cast<uint8_t>(row->header.size()));
        sig.setHeader(row->headerValue());
        sig.setDefaultSize(static_cast<uint32_t>(row->defaultSize));

        auto type = std::make_shared<SigNode>();
        type->setFileTypeSigNode(SigNode::kFileTypeNode);
        type->setCategory(row->category);
        type->setSig(&sig);
        type->setParent(catalogue.back());
        catalogue.back()->addChild(type);
        catalogue.back()->setContainsPreInstalledChildren(true);
    }
    return catalogue;
}
