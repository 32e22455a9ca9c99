/*
 * Turns the bytes of a catalogue file into a linked tree of categories and file types, and a tree
 * back into bytes. Reading goes through four steps in a fixed order: unarchive, collect the root's
 * entries as nodes, check the shape of the tree, then link it. Each step returns an error text
 * with an empty catalogue on failure, so a caller gets either a complete catalogue or none.
 */
#include "SigCatalogueArchive.h"

#include "Array.h"
#include "Format.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "Sig.h"
#include "SigNode.h"

#include <set>

SigCatalogueArchive::ReadResult SigCatalogueArchive::read(const uint8_t* bytes, size_t length)
{
    UnarchiveResult archive = KeyedUnarchiver::unarchiveObjectWithData(bytes, length);
    if (!archive.ok())
        return {{}, archive.error};
    ArrayRef root = archive.root.array();
    if (!root)
        return {{}, "the root of the archive is not an array"};

    SigCatalogue catalogue;
    for (const Value& item : root->items()) {
        auto category = item.objectAs<SigNode>();
        // Only accepted nodes are in the catalogue so far, so its size plus 1 is the number of
        // this entry, counted from 1.
        if (!category)
            return {{}, format("entry %lu of the catalogue is not a SigNode", catalogue.size() + 1)};
        catalogue.push_back(std::move(category));
    }
    // Must come before link(): a file type shared by two categories would keep only the last one
    // as its parent.
    if (std::string error = shapeError(catalogue); !error.empty())
        return {{}, error};
    link(catalogue);
    return {std::move(catalogue), {}};
}

SigCatalogueArchive::ReadResult SigCatalogueArchive::read(const std::vector<uint8_t>& bytes)
{
    return read(bytes.data(), bytes.size());
}

std::string SigCatalogueArchive::shapeError(const SigCatalogue& catalogue)
{
    // The editor removes, marks and counts by walking a tree; a node met twice would be
    // edited in two places at once.
    std::set<const SigNode*> seen;
    size_t categoryNumber = 0;
    for (const auto& category : catalogue) {
        ++categoryNumber;
        if (category->fileTypeSigNode() != SigNode::kCategoryNode || category->sig())
            return format("entry %lu of the catalogue is not a category", categoryNumber);
        // The set spans the whole tree, so a file type listed under two categories is caught as
        // well as one listed twice in the same category.
        if (!seen.insert(category.get()).second)
            return format("category %lu stands twice in the catalogue", categoryNumber);
        size_t typeNumber = 0;
        for (const auto& type : category->children()) {
            ++typeNumber;
            if (type->fileTypeSigNode() != SigNode::kFileTypeNode || !type->sig())
                return format("entry %lu of category \"%@\" is not a file type with a Sig", typeNumber,
                    category->category());
            // link() and this check go down two levels only; a deeper node would get neither a
            // parent nor a check.
            if (!type->children().empty())
                return format("file type %lu of category \"%@\" has children", typeNumber, category->category());
            if (!seen.insert(type.get()).second)
                return format("file type %lu of category \"%@\" stands twice in the catalogue", typeNumber,
                    category->category());
        }
    }
    return {};
}

std::vector<uint8_t> SigCatalogueArchive::archivedData(const SigCatalogue& catalogue)
{
    auto root = Array::make();
    for (const auto& category : catalogue)
        root->addObject(category);
    return KeyedArchiver::archivedDataWithRootObject(root);
}

void SigCatalogueArchive::link(const SigCatalogue& catalogue)
{
    for (const auto& category : catalogue) {
        bool preInstalled = false;
        for (const auto& type : category->children()) {
            // The parent is held weakly, so the category owning its children does not form a cycle
            // that keeps both alive.
            type->setParent(category);
            preInstalled = preInstalled || (type->sig() && type->sig()->preInstalled());
        }
        // Worked out anew from false on each call, so the flag also drops when the last
        // preinstalled type has gone; a category without children gets false.
        category->setContainsPreInstalledChildren(preInstalled);
    }
}
