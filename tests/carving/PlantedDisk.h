#pragma once

#include "Array.h"

#include <cstdint>
#include <string>
#include <vector>

class ScanThreadRig;
class TempDir;
struct NewDir;

// A whole disk of 512-byte sectors made at test time: filler whose sectors begin no known
// header (bytes from 1 to 31), with files planted where a search must find them.
class PlantedDisk {
public:
    static constexpr uint64_t kSector = 512;

    struct Planted {
        std::string folder;
        uint64_t sector;
        std::vector<uint8_t> bytes;
    };

    explicit PlantedDisk(uint64_t sectors);
    // Bytes at sector that no search is to find.
    void put(uint64_t sector, const std::vector<uint8_t>& bytes);
    // The file at sector, to be found in folder; the next sector after it. An empty file
    // (a tool that is missing) plants nothing.
    uint64_t plant(const std::string& folder, uint64_t sector, std::vector<uint8_t> file);

    std::vector<uint8_t> bytes;
    std::vector<Planted> planted;
};

// A picture of size made by ImageMagick from noise, in format; empty when it is not installed.
std::vector<uint8_t> noisePicture(const TempDir& dir, const std::string& size, const std::string& format);
// The file of folder whose extent begins at sector, or null.
const NewDir* foundAt(const NewDir* folder, uint64_t sector);
// The whole-disk search of the scan thread over rig's disk with the program's raw search
// installed: the types of sigArray, by the photo method (1) or the catalogue (0).
void searchThroughScanThread(ScanThreadRig& rig, ArrayRef sigArray, int method);
