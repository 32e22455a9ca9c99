/*
 * Reads the catalogue archive, marks the wanted file types and runs the catalogue search with them
 * over a rig's disk.
 */
#include "BuiltInCatalogue.h"

#include "CarvingRawSearch.h"
#include "CarvingRig.h"
#include "FixtureFiles.h"
#include "Sig.h"
#include "SigCatalogueArchive.h"
#include "SigNode.h"

#include <gtest/gtest.h>

#include <algorithm>

BuiltInCatalogue::BuiltInCatalogue(const std::vector<std::string>& extensions)
{
    // Both classes are registered before the archive that holds their objects is read.
    Sig::registerArchiveClass();
    SigNode::registerArchiveClass();
    auto read = SigCatalogueArchive::read(FixtureFiles::readAll(std::string(VYN_CATALOGUE_DIR) + "/Sig_FR.dat"));
    EXPECT_TRUE(read.ok()) << read.error;
    catalogue = read.catalogue;
    marked = Array::make();
    for (const auto& category : catalogue)
        for (const auto& type : category->children()) {
            // An empty list filters nothing, so every type gets marked.
            if (!extensions.empty()
                && std::find(extensions.begin(), extensions.end(), type->sig()->extension()) == extensions.end())
                continue;
            type->setSelected(1);
            marked->addObject(Value(type));
        }
}

void BuiltInCatalogue::add(const std::shared_ptr<SigNode>& node)
{
    // Joins the marked list only; the node's selected state is left as the caller set it.
    marked->addObject(Value(node));
}

void searchWholeDisk(CarvingRig& rig, ArrayRef marked, uint64_t position)
{
    Volume& v = rig.volume();
    // Set before the table is populated from the volume, which in turn precedes the search.
    v.sigArray = std::move(marked);
    CarvingRawSearch search({rig.dataFile(), rig.positionFile()});
    search.populateBTreeSigArray(v);
    search.signatureSearchDiskStartAt(v, position);
}
