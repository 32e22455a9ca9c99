/*
 * Runs each kind of scan as a sequence of named steps on one Volume: reset, file-system part, raw
 * search, duplicate processing, final record. The steps hand their results on mainly through the
 * Volume's fields, such as dirRoot and orphEntriesTotal, so their order matters. takeResume has to
 * come first, because it sets autoCrashRecovery, which later decides whether Root and the
 * file-system scan are made anew or the restored tree is kept. The HFS+ and FAT bodies do not call
 * it themselves and rely on scanForDeletedFiles having done so.
 */
#include "ScanThreads.h"

#include "AlertRequest.h"
#include "CatalogFragmentSearch.h"
#include "CatalogNodeSearch.h"
#include "ControllerServices.h"
#include "HfsReadResult.h"
#include "RawSearch.h"
#include "ScanOptions.h"
#include "ScanTreeNodes.h"
#include "StartThread.h"
#include "SystemLog.h"
#include "Volume.h"

namespace {

using Area = RawScanPart::Area;

// With a start position of 0, rfind tests the beginning of the text alone, so "FAT16" matches
// "FAT" and text with "FAT" further in does not.
bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

void alert(const ArrayRef& request)
{
    ControllerServices::perform([request](ControllerServices& c) { c.runAlertPanel(request); }, true);
}

} // namespace

// raw_ is given steps_, so steps_ has to be declared before it in the class: members are built in
// declaration order, whatever the order written here.
ScanThreads::ScanThreads(Volume& volume, std::shared_ptr<RawSearch> rawSearch, ScanSteps::Observer observer)
    : v_(volume), steps_(std::move(observer)), raw_(volume, std::move(rawSearch), steps_)
{
}

// The closure owns the options as well as the Volume, so the caller may drop both references once
// this returns.
void ScanThreads::detach(std::shared_ptr<Volume> volume, void (Volume::*body)(const ArrayRef&), ArrayRef options)
{
    StartThread([volume = std::move(volume), body, options = std::move(options)] { ((*volume).*body)(options); });
}

// The flag is kept on the Volume because the bodies test it there, not in their own options.
void ScanThreads::takeResume(const ScanOptions& options)
{
    v_.autoCrashRecovery = options.autoCrashRecovery;
    steps_("resetSigArraysAndBtreesAndOthers", [&] { v_.resetSigArraysAndBtreesAndOthers(); });
}

uint64_t ScanThreads::resumePosition(const ScanOptions& options) const
{
    return v_.autoCrashRecovery ? options.resumePosition : 0;
}

void ScanThreads::makeRoot(bool deleted)
{
    ScanTreeNodes::makeRoot(v_)->deleted = deleted ? 1 : 0;
}

// A resumed scan makes no Root up front, so a restored tree reaches this point with its dirRoot
// set and is left alone.
void ScanThreads::ensureRoot(bool deleted)
{
    if (!v_.dirRoot)
        makeRoot(deleted);
}

// Needs a non-null signature array. Callers test rawSearchAsked first, which is true only when
// there is one.
void ScanThreads::copySignatures(const ScanOptions& options)
{
    v_.sigArray = std::make_shared<Array>(*options.signatures);
}

template <class Step>
void ScanThreads::awake(const char* name, Step&& step)
{
    v_.startPreventingSleep();
    steps_(name, std::forward<Step>(step));
    v_.stopPreventingSleep();
}

void ScanThreads::scanForDeletedFiles(const ArrayRef& volumeScanOptions)
{
    // Only the tail is read here; the HFS+ and FAT bodies read the fixed elements themselves,
    // since they judge doSignatureSearch differently.
    takeResume(ScanOptions::resumeOf(volumeScanOptions));
    if (startsWith(v_.volumeContent, "Apple"))
        return scanForDeletedFilesHFS(volumeScanOptions);
    if (startsWith(v_.volumeContent, "FAT"))
        return scanForDeletedFilesFAT(volumeScanOptions);
    SystemLog::log("Volume scan: the volume is neither HFS+ nor FAT; its tree stays empty");
    complete(false, {{"Progress Status", "Tree Completed ..."}, {"Tree Complete", Value::boolean(true)}});
}

void ScanThreads::scanForDeletedFilesHFS(const ArrayRef& volumeScanOptions)
{
    const ScanOptions o = ScanOptions::forHfsVolume(volumeScanOptions);
    // A resume leaves out the new Root, the alert and the deleted-file scan, but still runs
    // fillVIB and the header check.
    const bool resuming = v_.autoCrashRecovery;
    if (!resuming)
        makeRoot(false);
    steps_("fillVIB", [&] { v_.fillVIB(); });
    const HfsReadResult headers = steps_("checkCatalogAndExtentsFile", [&] { return v_.checkCatalogAndExtentsFile(); });
    // A resumed search may run with nobody watching: no alert holds it up.
    if (headers != HfsReadResult::Ok && headers != HfsReadResult::Stopped && !resuming)
        alert(AlertRequest::make("!Volume corrupted",
            "File system based recovery not possible. Recommend for Advanced scan or Signature Search", {"OK"}));
    // Bad headers cost only this scan. With Corrupt headers and element 0 equal to 1, the alert is
    // shown, this is skipped, and the raw part below still runs if asked for.
    if (o.doFileSystemScan == 1 && !resuming && headers == HfsReadResult::Ok)
        deletedFileScan();
    volumeRawPart(o, Area::HfsVolume);
    complete(false, {{"Progress Status", "Tree Completed ..."}, {"Tree Complete", Value::boolean(true)}});
}

void ScanThreads::volumeRawPart(const ScanOptions& o, Area area)
{
    if (!o.rawSearchAsked)
        return;
    copySignatures(o);
    ensureRoot(false);
    raw_.run(area, o.searchMethod, resumePosition(o));
    ScanProgress::invalidateTimer();
    // Replaces the 1 that deletedFileScan leaves. When no raw search is asked for, the early
    // return above keeps that 1.
    v_.treeScanMode = 0;
}

void ScanThreads::deletedFileScan()
{
    steps_("startMakingTreeDeletedFileScan", [&] { v_.startMakingTreeDeletedFileScan(); });
    // Has to be zero before the searches start, as a non-zero count after them is what triggers
    // the orphan processing below.
    v_.orphEntriesTotal = 0;
    steps_("getJournalSizeAndStart", [&] { v_.getJournalSizeAndStart(); });
    // Each start of sleep prevention has its own stop: one pair spans the searches up to the
    // journal, the other the rearranging. A return added in between would leave it held.
    v_.startPreventingSleep();
    steps_("searchCatFragsForDeletedFiles", [&] { v_.searchCatFragsForDeletedFiles(); });
    steps_("freeBtreeNormalScanNDIRs", [&] { v_.freeBtreeNormalScanNDIRs(); });
    v_.btreeNormalScan = nullptr;
    v_.btreeForUsedCatNodeSector = nullptr;
    ScanProgress::invalidateTimer();
    if (v_.orphEntriesTotal != 0) {
        steps_("processOrphanEntriesWithIncrement:showVolNameOnly:",
            [&] { v_.processOrphanEntriesWithIncrement(false, true); });
        ScanProgress::invalidateTimer();
    }
    steps_("searchJournalForExtraExtents", [&] { v_.searchJournalForExtraExtents(); });
    v_.stopPreventingSleep();
    ScanProgress::invalidateTimer();
    v_.startPreventingSleep();
    ScanProgress::send({{"Progress Status", "Rearranging extra extents ..."}, {"Progress Type", Value::integer(0)},
        {"Start Animation", Value::boolean(true)}});
    steps_("rearrangeExtsFound:", [&] { v_.rearrangeExtsFound(v_.dirRoot); });
    ScanProgress::send({{"Progress Status", "Rearranging extra extents ..."}, {"Stop Animation", Value::boolean(true)}});
    v_.stopPreventingSleep();
    v_.treeScanMode = 1;
}

void ScanThreads::scanForDeletedFilesFAT(const ArrayRef& volumeScanOptions)
{
    // The FAT layout ignores element 0, so the file-system recovery runs on every scan that is not
    // resumed, even when that element is 0.
    const ScanOptions o = ScanOptions::forFatVolume(volumeScanOptions);
    if (!v_.autoCrashRecovery) {
        makeRoot(false);
        awake("startFATFileSystemRecovery", [&] { v_.startFATFileSystemRecovery(); });
    }
    volumeRawPart(o, Area::FatVolume);
    complete(false, {{"Progress Status", "Tree Completed ..."}, {"Tree Complete", Value::boolean(true)},
        {"Stop Animation", Value::boolean(true)}});
}

void ScanThreads::scanForDeletedFilesDisk(const ArrayRef& diskScanOptions)
{
    const ScanOptions o = ScanOptions::forDisk(diskScanOptions);
    takeResume(o);
    // Root is marked deleted for a whole disk. The same true is passed at each place that may make
    // it, so the mark does not depend on which one does.
    if (!v_.autoCrashRecovery)
        makeRoot(true);
    if (o.rawSearchAsked) {
        copySignatures(o);
        ensureRoot(true);
        raw_.run(Area::WholeDisk, o.searchMethod, resumePosition(o));
    }
    ScanProgress::invalidateTimer();
    complete(true, {{"Progress Status", "Tree Completed ..."}, {"Tree Complete", Value::boolean(true)},
        {"BarDoubleValue", Value::integer(0)}});
}

void ScanThreads::startMakingTree(const ArrayRef& treeScanOptions)
{
    const ScanOptions o = ScanOptions::forTree(treeScanOptions);
    takeResume(o);
    v_.scanMode = o.scanMode;
    v_.treeScanMode = o.advancedScan ? 1 : 0;
    // Copied ahead of the tree steps, so sigArray is already set while they run.
    if (o.rawSearchAsked)
        copySignatures(o);
    // The order of the tests matters: treeScanOfHfs does the actual scan and runs only for HFS+
    // content that is not resumed. When it gives up, the body ends without a final record.
    if (!v_.autoCrashRecovery && startsWith(v_.volumeContent, "Apple") && !treeScanOfHfs(o.advancedScan)) {
        v_.stopPreventingSleep();
        ControllerServices::perform([](ControllerServices& c) { c.destroyVolumeAndBackToPartList(); }, false);
        return;
    }
    if (!v_.autoCrashRecovery && startsWith(v_.volumeContent, "FAT")) {
        makeRoot(false);
        awake("startFATFileSystemRecovery", [&] { v_.startFATFileSystemRecovery(); });
    }
    // Method 1 is passed as a constant, since forTree reads no method and leaves searchMethod at
    // -1.
    if (o.rawSearchAsked) {
        ensureRoot(false);
        // The loop starts the controller's tick; it is ended here as the other threads end it.
        if (raw_.run(Area::VolumeTree, 1, resumePosition(o)))
            ScanProgress::invalidateTimer();
    }
    v_.stopPreventingSleep();
    // Content that is neither HFS+ nor FAT, with no raw search, gets its Root only here.
    ensureRoot(false);
    awake("processDuplicateEntries", [&] { v_.processDuplicateEntries(); });
    sendFinal({{"Progress Status", "default"}, {"Tree Complete", Value::boolean(true)}});
}

// Good headers give the normal tree, plus the advanced one if asked. Otherwise an advanced scan
// goes on with a fallback block size, and a normal scan gives up with false. A stop counts as
// success, so that the caller still completes.
bool ScanThreads::treeScanOfHfs(bool advanced)
{
    v_.advScanEntriesCanBePutIntoOrphanEntryArray = false;
    v_.aborting = false;
    const bool found = steps_("initializeVIB", [&] { return v_.initializeVIB(); });
    // Starting from Corrupt sends a failed initializeVIB down the same path as headers that fail
    // their checks.
    HfsReadResult headers = HfsReadResult::Corrupt;
    if (found) {
        v_.advScanEntriesCanBePutIntoOrphanEntryArray = true;
        headers = steps_("checkCatalogAndExtentsFile", [&] { return v_.checkCatalogAndExtentsFile(); });
    }
    // A stopped scan shows what it has, which here is nothing; it does not give up.
    if (headers == HfsReadResult::Stopped || (!found && v_.stopTreeThread))
        return true;
    if (headers == HfsReadResult::Ok) {
        awake("runSearches", [&] { CatalogNodeSearch(v_).runSearches(); });
        // makeTree needs both values. If either is 0 the normal tree is skipped, yet the scan
        // still succeeds and an advanced scan still makes its own.
        if (v_.firstLeafNode != 0 && v_.catNodeSize != 0) {
            awake("makeTree", [&] { v_.makeTree(); });
            if (v_.orphEntriesTotal != 0) {
                awake("processOrphanEntriesWithIncrement:showVolNameOnly:",
                    [&] { v_.processOrphanEntriesWithIncrement(false, false); });
                ScanProgress::invalidateTimer();
            }
        }
        if (advanced)
            awake("makeAdvTree", [&] { v_.makeAdvTree(); });
        return true;
    }
    if (found)
        steps_("getCatalogExtFromVIB", [&] { v_.getCatalogExtFromVIB(); });
    // The headers cannot be relied on for a block size here. With 512-byte sectors the fallback is
    // 4096 / 512 = 8 sectors.
    if (advanced) {
        // 4096 bytes, whatever the sector size.
        v_.blockSize = CatalogFragmentSearch::fallbackSectors(v_.u32BytesInSector);
        awake("makeAdvTree", [&] { v_.makeAdvTree(); });
        return true;
    }
    v_.aborting = true;
    alert(AlertRequest::make("!Can not process",
        "Key data structures not found. Please try Advance Scan for tree on the desired volume.", {"OK"}));
    return false;
}

void ScanThreads::complete(bool deletedRoot, ScanProgress::Items finalMessage)
{
    ensureRoot(deletedRoot);
    steps_("processDuplicateEntries", [&] { v_.processDuplicateEntries(); });
    sendFinal(finalMessage);
}

// The items live only as long as the caller's expression, while the closure may run later, so they
// are put into a record that the closure holds.
void ScanThreads::sendFinal(ScanProgress::Items items)
{
    // A record still waiting for the tick would reach the controller after the last one.
    v_.progressHandOver().reset();
    // A copy, not waited for: the controller builds the views while the thread ends.
    DictRef record = Dict::make(items);
    ControllerServices::perform([record](ControllerServices& c) { c.updateProgress(record); }, false);
}
