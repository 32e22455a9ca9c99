/*
 * Builds a disk image in memory, plants files in it and drives the scan thread's search over a
 * rig. The constructor lays down filler, put overwrites part of it, and plant does the same but
 * also notes folder and sector, which a test can later hand to foundAt. A picture that could not
 * be made is empty and passes through plant without effect.
 */
#include "PlantedDisk.h"

#include "CarvingRawSearch.h"
#include "ExternalTool.h"
#include "NewDirStore.h"
#include "ScanThreadRig.h"
#include "TempDir.h"

#include <algorithm>
#include <fstream>
#include <iterator>

PlantedDisk::PlantedDisk(uint64_t sectors) : bytes(sectors * kSector)
{
    // The fixed seed gives the same filler on each run.
    uint32_t state = 12345;
    for (auto& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = uint8_t(1 + (state >> 16) % 31);
    }
}

void PlantedDisk::put(uint64_t sector, const std::vector<uint8_t>& file)
{
    std::copy(file.begin(), file.end(), bytes.begin() + long(sector * kSector));
}

uint64_t PlantedDisk::plant(const std::string& folder, uint64_t sector, std::vector<uint8_t> file)
{
    if (file.empty())
        return sector;
    put(sector, file);
    // Rounds up to whole sectors: 513 bytes at sector 10 take two, so 12 is returned. The size
    // must be read before the move below.
    uint64_t next = sector + (file.size() + kSector - 1) / kSector;
    planted.push_back({folder, sector, std::move(file)});
    return next;
}

std::vector<uint8_t> noisePicture(const TempDir& dir, const std::string& size, const std::string& format)
{
    std::string path = dir.file("picture");
    auto r = ExternalTool::run(
        {"convert", "-seed", "5", "-size", size, "xc:gray", "+noise", "Random", "-strip", format + ":" + path});
    if (!r.ok())
        return {};
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

const NewDir* foundAt(const NewDir* folder, uint64_t sector)
{
    if (folder)
        for (const NewDir* file : NewDirStore::children(folder))
            if (file->dataExtList && file->dataExtList->startBlock == sector)
                return file;
    return nullptr;
}

void searchThroughScanThread(ScanThreadRig& rig, ArrayRef sigArray, int method)
{
    TempDir dir;
    std::string data = dir.write("data", {}), position = dir.write("position", {});
    RawSearch::install(std::make_shared<CarvingRawSearch>(CarvingRawSearch::SnapshotFiles{data, position}));
    Volume& v = rig.volume();
    v.setRawSearchStart(0, 100);
    auto options = Array::make({Value(std::move(sigArray)), Value::integer(method)});
    rig.run([&] { v.scanForDeletedFilesDisk(options); });
    // Taken out while dir still exists, since the search was given files inside it.
    RawSearch::install(nullptr);
}
