#pragma once

#include "InMemoryDevice.h"
#include "NewDirStore.h"
#include "Sha256.h"
#include "TestTrees.h"
#include "Volume.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Marks a node and everything below it, as marking the root in the outline does.
inline void markAll(NewDir* dir)
{
    std::vector<NewDir*> pending{dir};
    while (!pending.empty()) {
        NewDir* at = pending.back();
        pending.pop_back();
        at->selected = 1;
        for (NewDir* child : NewDirStore::children(at))
            pending.push_back(child);
    }
}

inline std::vector<uint8_t> fileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// What saving left in a folder, by path below it: folders, files with their digests, links.
struct SavedEntry {
    enum Kind { Folder, File, Link } kind = File;
    std::string sha256 = {};
    uint64_t size = 0;
    bool operator==(const SavedEntry&) const = default;
};
inline void PrintTo(const SavedEntry& e, std::ostream* os)
{
    *os << (e.kind == SavedEntry::Folder ? "folder" : e.kind == SavedEntry::Link ? "link" : "file");
    if (e.kind == SavedEntry::File)
        *os << " " << e.size << " bytes " << e.sha256.substr(0, 12);
}
using SavedTree = std::map<std::string, SavedEntry>;

inline SavedEntry savedFile(const std::vector<uint8_t>& bytes)
{
    return {SavedEntry::File, sha256Hex(bytes), bytes.size()};
}

// Links are listed, never followed.
inline SavedTree savedTree(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    SavedTree out;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        std::string path = it->path().lexically_relative(folder).string();
        if (it->is_symlink())
            out[path] = {SavedEntry::Link};
        else if (it->is_directory())
            out[path] = {SavedEntry::Folder};
        else
            out[path] = savedFile(fileBytes(it->path()));
    }
    return out;
}

// A Volume over a device held in memory (filler bytes that differ from sector to sector)
// with a tree built by hand: files are given their extents in blocks of the device.
class HandVolume {
public:
    static constexpr const char* kPath = "/dev/rdisk9";

    explicit HandVolume(uint64_t sectors = 8192, uint32_t sectorSize = 512)
    {
        std::vector<uint8_t> bytes(sectors * sectorSize);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 7 + i / 509);
        device.add(kPath, std::move(bytes));
        volume = std::make_shared<Volume>();
        volume->initWithDictionary(Dict::make({{"Path", kPath}, {"Preferred Block Size", Value::integer(sectorSize)},
            {"Volume Name", "Hand"}, {"Volume Size In Sectors", Value::unsignedInteger(sectors)},
            {"Volume Start", Value::unsignedInteger(0)}, {"Volume Scan Type", Value::integer(0)},
            {"Content", "Apple_HFS"}}));
        root->fileType = kNewDirFolder;
    }

    // A file of size bytes in one extent per (start block, block count) pair.
    NewDir* file(NewDir* parent, const std::u16string& name, uint64_t size,
        std::vector<std::pair<uint32_t, uint32_t>> extents, uint32_t sectorsPerBlock = 1)
    {
        NewDir* f = addFile(parent, name, size);
        f->sectorsPerBlock = sectorsPerBlock;
        for (auto [start, count] : extents)
            NewDirStore::addDataExtStartBlock(start, count, f);
        return f;
    }
    NewDir* folder(NewDir* parent, const std::u16string& name) { return addFolder(parent, name); }
    // Counts as a scan leaves them (the saver enters folders with entries below them).
    void counted() { countAsScanned(root.get()); }

    // The device's bytes of the blocks, joined, cut to size.
    std::vector<uint8_t> bytesOf(const std::vector<std::pair<uint32_t, uint32_t>>& extents, uint64_t size,
        uint32_t sectorsPerBlock = 1)
    {
        const uint64_t block = uint64_t(sectorsPerBlock) * volume->u32BytesInSector;
        std::vector<uint8_t> out;
        const std::vector<uint8_t>& all = device.bytes(kPath);
        for (auto [start, count] : extents)
            out.insert(out.end(), all.begin() + start * block, all.begin() + (start + count) * block);
        out.resize(std::min<uint64_t>(out.size(), size));
        return out;
    }

    InMemoryDevice device;
    std::shared_ptr<Volume> volume;
    Tree root = makeRoot();
};
