/*
 * Runs the raw search that fits a scan's area and method. The run method validates the request,
 * performs the preparing steps, then brackets the handshake and the search loop with sleep
 * prevention. The loop method picks one member function of the raw search and sends it through
 * steps_ under its name. Both work on the same Volume, and the handshake blocks the thread until
 * pauseThread has been cleared elsewhere.
 */
#include "RawScanPart.h"

#include "ControllerServices.h"
#include "RawSearch.h"
#include "SystemLog.h"
#include "Volume.h"

#include <thread>

RawScanPart::RawScanPart(Volume& volume, std::shared_ptr<RawSearch> rawSearch, const ScanSteps& steps)
    : v_(volume), rawSearch_(std::move(rawSearch)), steps_(steps)
{
}

bool RawScanPart::run(Area area, int method, uint64_t position)
{
    // For the volume tree the method is ignored here and in loop, so even a method of 7 runs
    // there, while the other areas reject it.
    const bool bothMethods = area == Area::VolumeTree;
    if (!bothMethods && method != 0 && method != 1)
        return false;
    if (!rawSearch_) {
        SystemLog::log("Raw search: none is installed; the scan goes on without it");
        return false;
    }
    if (!bothMethods && method == 0)
        steps_("populateBTreeSigArray", [&] { rawSearch_->populateBTreeSigArray(v_); });
    if (area == Area::HfsVolume)
        steps_("fillAllocationExt", [&] { v_.fillAllocationExt(); });
    // The early returns lie above this line, so a normal return that started sleep prevention also
    // passes the stop below.
    v_.startPreventingSleep();
    steps_("rawScanStarted:", [&] { handshake(); });
    loop(area, method, position);
    v_.stopPreventingSleep();
    return true;
}

// The wait sleeps before its first look, so it lasts at least one pausePoll_ even if pauseThread
// is already clear.
void RawScanPart::handshake()
{
    const std::string argument = v_.autoCrashRecovery ? "auto" : "";
    ControllerServices::perform([argument](ControllerServices& c) { c.rawScanStarted(argument); }, true);
    // The controller reads the tree for the snapshot while pauseThread is raised, so the
    // thread waits for it to clear, stop request or not.
    do
        std::this_thread::sleep_for(pausePoll_);
    while (v_.pauseThread.load());
}

void RawScanPart::loop(Area area, int method, uint64_t position)
{
    // Not null here, because run returns before calling loop when no raw search is present.
    RawSearch& r = *rawSearch_;
    const bool photo = method == 1;
    auto call = [&](const char* name, void (RawSearch::*op)(Volume&, uint64_t)) {
        steps_(name, [&] { (r.*op)(v_, position); });
    };
    switch (area) {
    case Area::WholeDisk:
        return photo ? call("signatureSearchDiskPhotoMethodStartAt:", &RawSearch::signatureSearchDiskPhotoMethodStartAt)
                     : call("signatureSearchDiskStartAt:", &RawSearch::signatureSearchDiskStartAt);
    case Area::HfsVolume:
        return photo ? call("signatureSearchOnFreeSpaceOnlyStartAt:", &RawSearch::signatureSearchOnFreeSpaceOnlyStartAt)
                     : call("signatureSearchStartAt:", &RawSearch::signatureSearchStartAt);
    case Area::FatVolume:
        return photo ? call("signatureSearchOnFreeSpaceOnFATVolumeStartAt:",
                           &RawSearch::signatureSearchOnFreeSpaceOnFATVolumeStartAt)
                     : call("signatureSearchFATStartAt:", &RawSearch::signatureSearchFATStartAt);
    case Area::VolumeTree:
        return call("signatureSearchVolPhotoAndFileRecoveryMethodStartAt:",
            &RawSearch::signatureSearchVolPhotoAndFileRecoveryMethodStartAt);
    }
}
