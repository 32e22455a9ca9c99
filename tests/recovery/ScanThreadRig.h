#pragma once

#include "FakeSleepInhibitors.h"
#include "InMemoryDevice.h"
#include "PumpedDispatcher.h"
#include "RecordingController.h"
#include "RecordingRawSearch.h"
#include "Volume.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// A controller that answers the raw-scan handshake as the program does: rawScanStarted
// raises the Volume's pauseThread and starts a writer thread, which later clears it on the
// main thread ("setPauseThread:" among the calls).
class HandshakeController : public RecordingController {
public:
    ~HandshakeController() override;
    void setVolume(std::weak_ptr<Volume> volume) { volume_ = std::move(volume); }
    void rawScanStarted(const std::string& autoArgument) override;

private:
    std::weak_ptr<Volume> volume_;
    std::vector<std::thread> writers_;
};

// One scan thread's world: a Volume over an image held in memory, the handshake
// controller, the recording raw search, fake sleep inhibitors and a main thread the test
// pumps while the scan runs on a worker.
class ScanThreadRig {
public:
    static constexpr const char* kDevice = "/dev/sdq";

    // record names kDevice; image may be empty (every read then fails).
    ScanThreadRig(DictRef record, std::vector<uint8_t> image);
    ~ScanThreadRig();

    static DictRef mountedVolume(const std::string& content, uint64_t bytes, uint32_t sectorSize = 512);
    static DictRef partition(const std::string& content, uint64_t sectors, uint32_t sectorSize = 512);
    static DictRef wholeDisk(uint64_t bytes, uint32_t sectorSize = 512);
    // A scan thread's options array.
    static ArrayRef options(std::initializer_list<Value> values);

    Volume& volume() { return *volume_; }
    std::weak_ptr<Volume> weakVolume() const { return volume_; }
    // The rig's hold on the Volume, given up: the Volume then lives as long as its holders.
    std::shared_ptr<Volume> releaseVolume() { return std::move(volume_); }
    HandshakeController& controller() { return controller_; }
    std::shared_ptr<RecordingRawSearch> rawSearch() { return rawSearch_; }
    FakeSleepInhibitors& inhibitors() { return inhibitors_; }

    // Runs body on a worker while pumping the main thread until it has ended, then
    // delivers what it left posted.
    void run(const std::function<void()>& body);
    // Pumps the main thread until done holds; false after a minute.
    bool pumpUntil(const std::function<bool()>& done) { return dispatcher_.pumpUntil(done, std::chrono::minutes(1)); }

    // The controller's calls, each "updateProgress:" shown with its "Progress Status".
    std::vector<std::string> messages() const;
    // "Tree Complete" records among the calls, and whether the last call is one.
    int treeCompleteRecords() const;
    bool endsWithTreeComplete() const;

private:
    PumpedDispatcher dispatcher_;
    InMemoryDevice device_;
    HandshakeController controller_;
    FakeSleepInhibitors inhibitors_;
    std::shared_ptr<RecordingRawSearch> rawSearch_;
    std::shared_ptr<Volume> volume_;
};
