#pragma once

#include "BuiltInCatalogue.h"
#include "InMemoryDevice.h"
#include "RecordingController.h"
#include "SigCatalogue.h"
#include "SigNode.h"
#include "TempDir.h"
#include "Volume.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// A file type of the catalogue as the signature screen hands it to a scan.
std::shared_ptr<SigNode> photoType(const std::string& extension, const std::string& software = {});
std::shared_ptr<SigNode> catalogueType(const std::string& extension, uint16_t offset, uint8_t length, uint64_t header,
    uint32_t typeOfFile = 2);
ArrayRef selected(std::initializer_list<std::shared_ptr<SigNode>> nodes);

// One tree record read back from a snapshot data file.
struct ReadRecord {
    std::string name;
    uint16_t fileType = 0;
    uint64_t fileSize = 0;
    uint64_t dirAddress = 0;
    uint64_t parentDirAddress = 0;
    std::vector<std::pair<uint32_t, uint32_t>> extents;
};

// A whole disk held in memory as a Volume with Root, a recording controller that lists it,
// and an empty snapshot pair in a temporary folder, as the controller makes it.
class CarvingRig {
public:
    static constexpr const char* kDisk = "/dev/sdc";

    explicit CarvingRig(std::vector<uint8_t> image, uint32_t sectorSize = 512);
    ~CarvingRig();

    Volume& volume() { return *volume_; }
    InMemoryDevice& device() { return device_; }
    RecordingController& controller() { return controller_; }
    std::string dataFile() const { return dir_.file("snapshot.dat"); }
    std::string positionFile() const { return dir_.file("snapshot-info.dat"); }

    // The position file's first 8 bytes as a big-endian number; nullopt while it is shorter.
    std::optional<uint64_t> recordedPosition() const;
    std::vector<ReadRecord> records() const;
    // The file's bytes through its extents, cut to its size; empty when an extent leaves the
    // disk.
    std::vector<uint8_t> bytesOf(const NewDir* file) const;
    // The direct child of folder (Root when null) named name, or null.
    const NewDir* child(const std::string& name, const NewDir* folder = nullptr) const;
    std::vector<std::string> childNames(const NewDir* folder = nullptr) const;

private:
    InMemoryDevice device_;
    RecordingController controller_;
    TempDir dir_;
    std::shared_ptr<Volume> volume_;
};
