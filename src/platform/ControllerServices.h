#pragma once

#include "Array.h"
#include "Dict.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

// What the core asks of the application controller. Unless noted, an operation runs on the
// main thread: workers reach it through perform().
class ControllerServices {
public:
    virtual ~ControllerServices() = default;

    // Shows a modal alert described by an alertRequest array (see AlertRequest).
    virtual void runAlertPanel(const ArrayRef& alertRequest) = 0;
    // Closes an open preview, then ends the application.
    virtual void terminateApp() = 0;
    // Shows the keys present in a scanProgressUpdate dictionary.
    virtual void updateProgress(const DictRef& scanProgressUpdate) = 0;
    // Shows the keys present in a volumeSearchProgressUpdate dictionary.
    virtual void updateVolumeScanProgress(const DictRef& volumeSearchProgressUpdate) = 0;
    // The one-second progress loop over the scanning Volume, and over the selected disk.
    virtual void setUpTimer() = 0;
    virtual void setUpTimerForDMedia() = 0;
    virtual void invalidateTimer() = 0;
    // Raw-scan handshake: "auto" for a resumed scan, else empty.
    virtual void rawScanStarted(const std::string& autoArgument) = 0;
    virtual void rawScanCompleted() = 0;
    // Back to the list the volume was chosen from, freeing the tree.
    virtual void destroyVolumeAndBackToPartList() = 0;
    virtual void previewClose() = 0;

    // The drive list as last built. Any thread may read it: a rebuild publishes new arrays
    // and never edits ones already handed out.
    virtual ArrayRef driveDictArray() const = 0;
    virtual ArrayRef volumeDictArray() const = 0;
    virtual ArrayRef volumeDictArrayHFSOnly() const = 0;

    // The silent read of the drive list's checks and of the session writer: no alert, no log.
    // Any thread.
    virtual bool readSaveSector(uint64_t sector, uint32_t count, uint32_t bytesPerSector,
        std::span<uint8_t> buffer, const std::string& volumePath) = 0;

    // Runs fn with the controller on the main thread; does nothing without a controller.
    static void perform(std::function<void(ControllerServices&)> fn, bool waitUntilDone);
};

// The controller every worker reports to; set once at start-up (tests set their fake).
// Atomic, since workers read it while the main thread sets it; load it once per use.
extern std::atomic<ControllerServices*> appController;
