#include "AdvancedTreeScan.h"

#include "BTreeTableClassOrph.h"
#include "CatalogFragmentSearch.h"
#include "ScanProgress.h"
#include "ScanTreeNodes.h"
#include "Volume.h"

bool AdvancedTreeScan::makeAdvTree()
{
    if (!v_.dirRoot)
        ScanTreeNodes::makeRoot(v_);
    // What the normal walk kept here was placed by its orphan pass or is in the Volume's
    // keeping; the index holds no node of its own.
    v_.btreeOrph = std::make_shared<BTreeTableClassOrph>();
    CatalogFragmentSearch(v_).searchCatFrags();
    v_.checkAllocationFile();
    v_.orphEntriesTotal = 0;
    if (v_.orphAdvScanEntriesTotal != 0) {
        v_.processOrphanAdvScanEntriesWithIncrement(true, false);
        ScanProgress::invalidateTimer();
        v_.processOrphanAdvScanEntriesRun2WithIncrement(true, false);
        ScanProgress::invalidateTimer();
        v_.btreeOrphAdvScanEntries = nullptr;
    }
    return true;
}
