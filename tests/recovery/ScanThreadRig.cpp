/*
 * Runs a scan body on a worker thread while the calling thread acts as the main thread, and
 * answers the raw-scan handshake from a further thread. The constructor has to put the image
 * behind the device path, fill the Volume and give it to the controller before a scan starts. The
 * handshake's pause is cleared by a call posted to the main thread, so it ends only while
 * something pumps the dispatcher. Afterwards the recorded calls are turned into lines that tests
 * compare.
 */
#include "ScanThreadRig.h"

#include "CancelScanning.h"
#include "MainThreadDispatcher.h"
#include "NewDirStore.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

HandshakeController::~HandshakeController()
{
    // Destroying a thread that is still joinable ends the process, and the writers use this
    // object.
    for (std::thread& t : writers_)
        t.join();
}

void HandshakeController::rawScanStarted(const std::string& autoArgument)
{
    RecordingController::rawScanStarted(autoArgument);
    std::shared_ptr<Volume> volume = volume_.lock();
    // Raised before the writer starts; the other way round, the clearing could come first and the
    // pause would stay on.
    volume->setPauseThread(true);
    writers_.emplace_back([this, volume] {
        std::this_thread::sleep_for(5ms); // the snapshot being written
        performOnMainThread(
            [this, volume] {
                // Noted before the flag drops, so the record precedes whatever the released scan
                // reports next.
                note("setPauseThread:", Value::boolean(false));
                volume->setPauseThread(false);
            },
            false);
    });
}

ScanThreadRig::ScanThreadRig(DictRef record, std::vector<uint8_t> image)
    : rawSearch_(std::make_shared<RecordingRawSearch>(&controller_)), volume_(std::make_shared<Volume>())
{
    device_.add(kDevice, std::move(image));
    controller_.listPaths({kDevice}, {kDevice});
    volume_->initWithDictionary(record);
    // The controller holds it weakly, so after releaseVolume() it does not keep the Volume alive.
    controller_.setVolume(volume_);
}

ScanThreadRig::~ScanThreadRig()
{
    // After releaseVolume() the pointer is null, and freeing the tree is then up to the test.
    if (volume_ && volume_->dirRoot)
        NewDirStore::freeNDir(volume_->dirRoot);
    // The flag is global, so a cancelled scan would otherwise carry over into the next test.
    bCancelScanning = false;
}

DictRef ScanThreadRig::mountedVolume(const std::string& content, uint64_t bytes, uint32_t sectorSize)
{
    return Dict::make({{"Path", kDevice}, {"Size", Value::unsignedInteger(bytes)},
        {"Preferred Block Size", Value::integer(sectorSize)}, {"WhetherVolume", Value::boolean(true)},
        {"Volume Name", "Scanned"}, {"Content", content}, {"journaled", "Yes"},
        {"supportFileSystemRecovery", Value::boolean(true)}, {"Parent Drive Path", kDevice}});
}

// Takes its size in sectors, where mountedVolume and wholeDisk take bytes: 1 MiB is 2048 here at
// 512 bytes a sector.
DictRef ScanThreadRig::partition(const std::string& content, uint64_t sectors, uint32_t sectorSize)
{
    return Dict::make({{"Path", kDevice}, {"Preferred Block Size", Value::integer(sectorSize)},
        {"Volume Name", "Scanned"}, {"Volume Size In Sectors", Value::unsignedInteger(sectors)},
        {"Volume Start", Value::unsignedInteger(0)}, {"Volume Scan Type", Value::integer(0)}, {"Content", content}});
}

ArrayRef ScanThreadRig::options(std::initializer_list<Value> values)
{
    auto a = Array::make();
    for (const Value& v : values)
        a->addObject(v);
    return a;
}

DictRef ScanThreadRig::wholeDisk(uint64_t bytes, uint32_t sectorSize)
{
    return Dict::make({{"Path", kDevice}, {"Size", Value::unsignedInteger(bytes)},
        {"Preferred Block Size", Value::integer(sectorSize)}, {"WhetherDiskDict", Value::boolean(true)}});
}

void ScanThreadRig::run(const std::function<void()>& body)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        body();
        done = true;
    });
    if (!dispatcher_.pumpUntil([&] { return done.load(); }, 60s)) {
        ADD_FAILURE() << "the scan thread did not end";
        // The failure is already recorded, but the worker still refers to locals of this function
        // and must be joined. Pumping goes on because it may be waiting for the main thread.
        dispatcher_.pumpUntil([&] { return done.load(); }, std::chrono::hours(1));
    }
    worker.join();
    // Calls posted just before done was set may still be queued; without this they would be absent
    // from messages().
    dispatcher_.pump();
}

std::vector<std::string> ScanThreadRig::messages() const
{
    std::vector<std::string> out;
    for (const auto& c : controller_.calls()) {
        std::string line = c.name;
        if (c.name == "updateProgress:" && c.argument.isDict()) {
            // A record with no string here stays a bare "updateProgress:", a form the expected
            // lists contain.
            const Value status = c.argument.dict()->objectForKey("Progress Status");
            if (status.isString())
                line += " " + status.string();
            if (c.argument.dict()->contains("Tree Complete"))
                line += " [Tree Complete]";
        }
        out.push_back(line);
    }
    return out;
}

int ScanThreadRig::treeCompleteRecords() const
{
    int n = 0;
    for (const auto& c : controller_.calls())
        n += c.name == "updateProgress:" && c.argument.isDict() && c.argument.dict()->contains("Tree Complete");
    return n;
}

bool ScanThreadRig::endsWithTreeComplete() const
{
    const auto calls = controller_.calls();
    return !calls.empty() && calls.back().name == "updateProgress:" && calls.back().argument.isDict()
        && calls.back().argument.dict()->contains("Tree Complete");
}
