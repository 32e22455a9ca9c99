#pragma once

#include "Array.h"
#include "HfsImageBuilder.h"
#include "RecordingController.h"

#include <functional>
#include <string>
#include <vector>

// A recording controller that lets a test act on each record of the lost-volume search
// as it is shown (on the main thread, while the search waits): to stop it, say.
class HookedSearchController : public RecordingController {
public:
    std::function<void(const DictRef&)> onVolumeScanProgress;
    void updateVolumeScanProgress(const DictRef& update) override;

    // The records sent to updateVolumeScanProgress, in order.
    std::vector<DictRef> volumeScanRecords() const;
};

// A small HFS+ volume that passes the header test (it holds a folder and a file), of
// totalBlocks blocks when that is not 0.
HfsImageBuilder foundVolume(const std::string& name, uint32_t sectorSize = 512, uint32_t blockSize = 4096,
    uint32_t createDate = 3'600'000'000u, uint32_t totalBlocks = 0);

std::vector<Value> itemsOf(const ArrayRef& array);
