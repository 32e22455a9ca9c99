/*
 * Collects the numbers of the catalog tree's leaf nodes in up to three searches, each a fallback
 * for the one before. The first goes down from the root to level 2 and lists the children found
 * along that level's forward links. The second looks through the catalog file for a linked level 2
 * node and walks the level from there, and the third tests every node for being a leaf.
 * level2IndexNodeHasProblems carries the outcome from one search to the next, and runSearches
 * keeps their order. Separate helpers tell whether a sector lies in the catalog's extents.
 */
#include "CatalogNodeSearch.h"

#include "Array.h"
#include "CatalogNodes.h"
#include "ScanProgress.h"
#include "Volume.h"

#include <optional>
#include <unordered_set>

namespace {

constexpr const char* kSearching = "Searching catalog file...";

void emptyOrMake(ArrayRef& array)
{
    if (array)
        array->removeAllObjects();
    else
        array = Array::make();
}

} // namespace

void CatalogNodeSearch::enumerateLevel2IndexNodes()
{
    v_.level2IndexNodeHasProblems = false;
    emptyOrMake(v_.leafNodePointerArray);
    int depth = v_.catTreeDepth;
    // A tree this shallow has no level 2, so the list stays empty and no problem is recorded.
    if (depth < 2)
        return;
    uint32_t current = v_.catRootNode;
    std::vector<uint8_t> buffer;
    // Each step goes one level down, so the descent ends after depth − 2 steps.
    for (; depth > 2; --depth) {
        CatalogNodes::readNode(v_, current, buffer);
        BTNodeView node(buffer);
        std::optional<uint32_t> child;
        // The node must have the height this step expects, so a pointer to the wrong level is
        // caught here. Child 0 is taken each time to arrive at the start of level 2, whose forward
        // links lead to the rest. With depth 4, nodes of height 4 and 3 are passed, then current
        // is the level 2 node.
        if (CatalogNodes::isIndexNode(node, unsigned(depth)))
            child = node.catalogIndexChild(0);
        if (!child) {
            v_.level2IndexNodeHasProblems = true;
            return;
        }
        current = *child;
    }
    // With depth 2 the loop does not run and the root itself is the level 2 node. A node number of
    // 0 leaves the list empty, which runSearches treats as a reason to search on.
    if (current != 0)
        walkLevel2From(current);
}

// Appends to leafNodePointerArray, which must exist. On damage the children gathered so far stay
// in the list and the flag is set. A stop request also returns true, so true does not prove that
// the whole level was walked.
bool CatalogNodeSearch::walkLevel2From(uint32_t start)
{
    const uint64_t bound = CatalogNodes::nodeCount(v_);
    std::unordered_set<uint32_t> met;
    std::vector<uint8_t> buffer;
    for (uint32_t n = start; n != 0 && !v_.stopTreeThread; ) {
        // Links running 5, 9, 5 end at the second 5, before its children are added again.
        if (!met.insert(n).second || met.size() > bound) {
            v_.level2IndexNodeHasProblems = true;
            return false;
        }
        CatalogNodes::readNode(v_, n, buffer);
        BTNodeView node(buffer);
        if (!CatalogNodes::isIndexNode(node, 2)) {
            v_.level2IndexNodeHasProblems = true;
            return false;
        }
        uint16_t count = node.recordCount().value_or(0);
        for (uint16_t i = 0; i < count; ++i)
            if (std::optional<uint32_t> child = node.catalogIndexChild(i))
                v_.leafNodePointerArray->addObject(Value::unsignedInteger(*child));
        n = node.descriptor().fLink;
    }
    return true;
}

RemainingTimeEstimate CatalogNodeSearch::startSearchProgress(uint64_t nodes)
{
    ScanProgress::send({{"Progress Status", kSearching}, {"Progress Type", Value::integer(1)},
        {"BarMaxValue", Value::unsignedInteger(nodes)}});
    ScanProgress::send({{"TimeRemaining", ""}});
    return RemainingTimeEstimate(nodes);
}

void CatalogNodeSearch::nodeSearchedProgress(const RemainingTimeEstimate& estimate, uint64_t searched)
{
    ScanProgress::send({{"Progress Status", kSearching}, {"BarIncrement", Value::integer(1)},
        {"TimeRemaining", estimate.text(searched)}});
}

void CatalogNodeSearch::searchForLevel2IndexNodes()
{
    // The list is not emptied here: leaves the first search found before it met damage are kept,
    // and the walk below may add the same numbers again. CatalogLeafWalk passes over a leaf it has
    // already read, so repeats do no harm there.
    if (!v_.leafNodePointerArray)
        v_.leafNodePointerArray = Array::make();
    const uint64_t nodes = CatalogNodes::nodeCount(v_);
    const RemainingTimeEstimate estimate = startSearchProgress(nodes);
    if (v_.catalogExt.empty()) {
        v_.level2IndexNodeHasProblems = true;
        return;
    }
    std::optional<uint32_t> found;
    std::vector<uint8_t> buffer;
    CatalogNodes::forEachNode(v_, [&](uint32_t k, uint64_t sector) {
        nodeSearchedProgress(estimate, uint64_t(k) + 1);
        CatalogNodes::readNodeAtSector(v_, sector, buffer);
        BTNodeView node(buffer);
        BTNodeDescriptor_ d = node.descriptor();
        // A level 2 node without neighbours is not accepted, so a tree with a single such node
        // ends with the flag set and leaves the work to searchForLeafNodes.
        if (CatalogNodes::isIndexNode(node, 2) && (d.fLink != 0 || d.bLink != 0))
            found = k;
        return !found;
    });
    if (!found) {
        v_.level2IndexNodeHasProblems = true;
        return;
    }
    // The search stopped at its first hit, short of the bar's maximum, and the length of the
    // coming walk is unknown, so an animation is asked for.
    ScanProgress::send({{"Progress Status", kSearching}, {"Progress Type", Value::integer(0)},
        {"Start Animation", Value::boolean(true)}});

    CatalogNodes::readNode(v_, *found, buffer);
    if (!CatalogNodes::isIndexNode(BTNodeView(buffer), 2)) {
        v_.level2IndexNodeHasProblems = true;
        return;
    }
    // Back to the first node of the level; a damaged step back ends the going back there.
    const uint64_t bound = CatalogNodes::nodeCount(v_);
    // The starting node counts as met, so a back link leading to it is seen as a loop.
    std::unordered_set<uint32_t> met{*found};
    uint32_t current = *found;
    uint32_t back = BTNodeView(buffer).descriptor().bLink;
    while (back != 0 && !v_.stopTreeThread) {
        if (!met.insert(back).second || met.size() > bound) {
            v_.level2IndexNodeHasProblems = true;
            // Leaves the loop but not the method: current is still the last node that passed, and
            // the walk starts there. If 12 was found, 9 precedes it and the node before 9 fails
            // the test, the walk starts at 9.
            break;
        }
        CatalogNodes::readNode(v_, back, buffer);
        BTNodeView node(buffer);
        if (!CatalogNodes::isIndexNode(node, 2)) {
            v_.level2IndexNodeHasProblems = true;
            break;
        }
        current = back;
        back = node.descriptor().bLink;
    }
    walkLevel2From(current);
}

void CatalogNodeSearch::searchForLeafNodes()
{
    emptyOrMake(v_.leafNodePointerTotalArray);
    const uint64_t nodes = CatalogNodes::nodeCount(v_);
    const RemainingTimeEstimate estimate = startSearchProgress(nodes);
    std::vector<uint8_t> buffer;
    CatalogNodes::forEachNode(v_, [&](uint32_t k, uint64_t sector) {
        nodeSearchedProgress(estimate, uint64_t(k) + 1);
        // The read result is tested too, so that bytes from a failed read are not taken for a
        // leaf.
        if (CatalogNodes::readNodeAtSector(v_, sector, buffer) == HfsReadResult::Ok
            && CatalogNodes::isLeafNode(BTNodeView(buffer)))
            v_.leafNodePointerTotalArray->addObject(Value::unsignedInteger(k));
        return true;
    });
}

void CatalogNodeSearch::runSearches()
{
    if (v_.catTreeDepth >= 2)
        enumerateLevel2IndexNodes();
    // An empty list counts as failure even when the flag is clear. With a depth below 2 the first
    // search is skipped, so the flag keeps its earlier value and a null list skips this search as
    // well.
    if (v_.leafNodePointerArray && (v_.leafNodePointerArray->empty() || v_.level2IndexNodeHasProblems))
        searchForLevel2IndexNodes();
    // The second search does not clear the flag, so damage met by the first brings this one on
    // even if the second went well.
    if (v_.level2IndexNodeHasProblems)
        searchForLeafNodes();
}

bool CatalogNodeSearch::sectorIsInCatalogFile(const Volume& v, uint64_t sector)
{
    if (!v.catalogExt.empty())
        return sectorIsInThisExtArray(v, v.catalogExt, sector);
    // Consulted only when catalogExt is empty, not when the sector is merely absent from it.
    if (!v.catalogExtAsPerVIB.empty())
        return sectorIsInThisExtArray(v, v.catalogExtAsPerVIB, sector);
    return false;
}

bool CatalogNodeSearch::sectorIsInThisExtArray(const Volume& v, const std::vector<Extent>& extents, uint64_t sector)
{
    const uint64_t perBlock = v.blockSize > 0 ? uint64_t(v.blockSize) : 0;
    for (const Extent& e : extents) {
        uint64_t first = v.HPlusVolStart + uint64_t(e.startBlock) * perBlock;
        // Comparing the distance from first avoids computing an end that could wrap. With 8
        // sectors a block, HPlusVolStart 100 and an extent of 2 blocks from block 10, sectors 180
        // to 195 match. A perBlock of 0 matches nothing.
        if (sector >= first && sector - first < uint64_t(e.blockCount) * perBlock)
            return true;
    }
    return false;
}
