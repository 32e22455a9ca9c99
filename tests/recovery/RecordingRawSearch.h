#pragma once

#include "RawSearch.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class RecordingController;

// A raw search for scan-thread tests: keeps each call with what the Volume held at that
// moment, also among the controller's calls when it is given one, and runs the test's
// action inside each loop (on the scan thread).
class RecordingRawSearch : public RawSearch {
public:
    struct Call {
        std::string name;
        uint64_t position = 0;
        bool autoCrashRecovery = false;
        std::vector<std::string> signatures; // the texts in sigArray
        bool pauseThread = false;
        bool hasRoot = false;
        bool stopPreventingSleep = false;
    };

    explicit RecordingRawSearch(RecordingController* controller = nullptr) : controller_(controller) {}

    void populateBTreeSigArray(Volume& volume) override;
    void signatureSearchDiskPhotoMethodStartAt(Volume& volume, uint64_t position) override;
    void signatureSearchDiskStartAt(Volume& volume, uint64_t position) override;
    void signatureSearchOnFreeSpaceOnlyStartAt(Volume& volume, uint64_t position) override;
    void signatureSearchStartAt(Volume& volume, uint64_t position) override;
    void signatureSearchOnFreeSpaceOnFATVolumeStartAt(Volume& volume, uint64_t position) override;
    void signatureSearchFATStartAt(Volume& volume, uint64_t position) override;
    void signatureSearchVolPhotoAndFileRecoveryMethodStartAt(Volume& volume, uint64_t position) override;

    std::vector<Call> calls() const;
    // The loops called, without populateBTreeSigArray.
    std::vector<Call> loops() const;

    std::function<void(Volume&)> duringLoop;

private:
    void record(const char* name, Volume& volume, uint64_t position, bool loop);

    RecordingController* controller_;
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

// What a photo-method loop leaves for one found JPEG: "file1.jpg" of size bytes at sector
// under a "JPG Files" folder below Root.
void addCarvedJpeg(Volume& volume, uint64_t sector, uint64_t size);
