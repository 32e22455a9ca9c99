#pragma once

#include "HfsImageLayout.h"
#include "InMemoryDevice.h"
#include "NewDir.h"
#include "RecordingController.h"
#include "Volume.h"

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// One node of a scanned tree, by its path below Root ("subdir/a.txt").
struct ScannedEntry {
    bool folder = false;
    uint64_t size = 0;
    std::vector<HfsExtent> extents{};
    bool deleted = false;
    bool operator==(const ScannedEntry&) const = default;
};
using ScannedTree = std::map<std::string, ScannedEntry>;
void PrintTo(const ScannedEntry& e, std::ostream* os);

// A Volume over an image (a partition-table entry at volumeStart of the given content, or a
// mounted volume that is the whole image), with a recording controller that lists the
// device. The tree it scans is freed with it.
class ScannedImage {
public:
    static constexpr const char* kDisk = "/dev/rdisk7";
    enum class Medium { Partition, MountedVolume };

    // An image held in memory; the volume runs to the image's end unless volumeSectors is
    // given.
    ScannedImage(std::vector<uint8_t> image, uint32_t sectorSize, uint64_t volumeStart = 0,
        const std::string& content = "Apple_HFS", uint64_t volumeSectors = 0, Medium medium = Medium::Partition);
    // An image file, read through the real device reads (image files are accepted while the
    // object lives).
    ScannedImage(const std::string& imagePath, uint32_t sectorSize, const std::string& content);
    ~ScannedImage();
    ScannedImage(const ScannedImage&) = delete;
    ScannedImage& operator=(const ScannedImage&) = delete;

    Volume& volume() { return *volume_; }
    // Images held in memory only.
    InMemoryDevice& device() { return *device_; }
    RecordingController& controller() { return controller_; }

    // runNormalScan, or runAdvancedScan, of the volume.
    bool scan();
    bool scanAdvanced();
    // The FAT part of the FAT volume thread: Root, then startFATFileSystemRecovery.
    bool scanFat();
    // The HFS+ volume thread up to its post-processing, without raw part: a new Root, the
    // volume header and the B-tree headers, then the deleted-file scan. False when a header
    // check failed.
    bool scanDeleted();
    // The normal scan's tree and the post-processing of the end of a scan.
    void postProcess() { volume_->processDuplicateEntries(); }

    ScannedTree tree() const;
    const NewDir* find(const std::string& path) const;
    // The file's bytes as the saving reads them: its extents from the device, cut to its size.
    std::vector<uint8_t> bytesOf(const NewDir* file) const;

private:
    void makeVolume(const std::string& path, uint32_t sectorSize, uint64_t sectors, uint64_t volumeStart,
        const std::string& content, Medium medium = Medium::Partition);

    std::unique_ptr<InMemoryDevice> device_;
    RecordingController controller_;
    std::shared_ptr<Volume> volume_;
    bool acceptsImageFiles_ = false;
};

// The normal tree scan of v as the tree scan thread runs it: the header checks, the node
// search, the walk and the orphan pass. False when a header check failed.
bool runNormalScan(Volume& v);
// The advanced tree scan of v as the tree scan thread runs it: the normal scan when the
// headers are sound, else the catalog extents from the volume header (when one was found)
// and the fallback block size; then makeAdvTree. False when no volume header was found.
bool runAdvancedScan(Volume& v);
// The tree below root, by path.
ScannedTree scannedTree(const NewDir* root);

// size bytes that differ from block to block, from seed.
std::vector<uint8_t> testBytes(size_t size, uint8_t seed);

// What a builder volume holds, as a scanned tree: every entry below the root folder by path.
ScannedTree expectedTree(const HfsImageLayout& layout);
