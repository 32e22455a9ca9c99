#pragma once

#include "Dict.h"
#include "NewDirStore.h"
#include "RecoverySessionFile.h"
#include "SaveTestSupport.h"
#include "Utf16.h"
#include "Volume.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// What the recovery-session tests share: a scanned Volume of a partition record, a small tree
// with every kind of field set, the whole tree as text for comparisons, and file bytes.
namespace sessiontest {

inline std::shared_ptr<Volume> partitionVolume(const std::string& diskPath, uint64_t sectors, uint64_t start = 0,
    const std::string& content = "Apple_HFS", uint32_t sectorSize = 512)
{
    auto v = std::make_shared<Volume>();
    v->initWithDictionary(Dict::make({{"Path", diskPath}, {"Preferred Block Size", Value::integer(sectorSize)},
        {"Volume Name", "Builder"}, {"Volume Size In Sectors", Value::unsignedInteger(sectors)},
        {"Volume Start", Value::unsignedInteger(start)}, {"Volume Scan Type", Value::integer(0)},
        {"Content", content}}));
    return v;
}

inline NewDir* node(NewDir* parent, uint16_t type, const std::u16string& name)
{
    auto* dir = new NewDir{};
    dir->fileType = type;
    NewDirStore::setFileName(std::u16string_view(name), dir);
    if (parent) {
        dir->pndirPointer = parent;
        NewDirStore::addChild(dir, parent);
    }
    return dir;
}

// Root / Docs (marked) / a.txt (3 extents, dates, marked), Docs / Old (deleted) / gone.jpg
// (deleted, FAT dates); Root / empty; Root / b.bin (256-sector blocks). Folders hold the sizes
// below them and are deleted above a deleted file, as a scan leaves them; their counts of
// entries are not set.
inline NewDirStore::OwnedTree sampleTree()
{
    NewDirStore::OwnedTree root(node(nullptr, kNewDirFolder, u"Root"));
    root->fileID = 2;
    root->parentID = 1;
    root->selected = 1;
    root->deleted = 1;
    root->sectorsPerBlock = 8;
    NewDirStore::setPathName(std::u16string_view(u"1"), root.get());
    NewDir* docs = node(root.get(), kNewDirFolder, u"Docs");
    NewDirStore::setPathName(std::u16string_view(u"stored path"), docs);
    docs->selected = 1;
    docs->deleted = 1;
    docs->fileSize = 20512;
    docs->createDate = 77;
    docs->fileID = 16;
    NewDir* a = node(docs, kNewDirFile, u"a.txt");
    a->fileSize = 20000;
    a->createDate = 3000000000u;
    a->modDate = 3100000000u;
    a->selected = 1;
    a->complete = 1;
    a->fileID = 17;
    a->sectorsPerBlock = 8;
    a->blocksStartsAtSector = 40;
    for (auto [start, count] : {std::pair{100u, 2u}, std::pair{7u, 1u}, std::pair{4000000000u, 2u}})
        NewDirStore::addDataExtStartBlock(start, count, a);
    NewDir* old = node(docs, kNewDirFolder, u"Old");
    old->deleted = 1;
    old->fileSize = 512;
    NewDir* gone = node(old, kNewDirFile, u"gone.jpg");
    gone->fileSize = 512;
    gone->deleted = 1;
    gone->isFATEntry = 1;
    gone->createDate = (27u << 25 | 3u << 21 | 9u << 16) | (8u << 11 | 5u << 5 | 5u);
    NewDirStore::addDataExtStartBlock(55, 1, gone);
    node(root.get(), kNewDirFolder, u"empty");
    NewDir* b = node(root.get(), kNewDirFile, u"b.bin");
    b->fileSize = 1 << 20;
    b->sectorsPerBlock = 256;
    NewDirStore::addDataExtStartBlock(3, 8, b);
    NewDirStore::fillChildrenDirectArrays(root.get());
    return root;
}

// Every node below root (root not included) in pre-order, one line each: its place, kind,
// name, size, dates (a folder's only with folderDates: a session does not keep them), flags,
// mark, block geometry and extents.
inline std::vector<std::string> describe(const NewDir* root, bool folderDates = true)
{
    std::vector<std::string> out;
    struct Frame {
        const NewDir* dir;
        std::string path;
    };
    std::vector<Frame> stack{{root, ""}};
    while (!stack.empty()) {
        Frame f = stack.back();
        stack.pop_back();
        if (f.dir != root) {
            const NewDir* c = f.dir;
            std::string line = f.path + (c->fileType == kNewDirFolder ? " folder" : " file") + " size "
                + std::to_string(c->fileSize) + " dates "
                + (c->fileType == kNewDirFolder && !folderDates
                        ? std::string("-")
                        : std::to_string(c->createDate) + "/" + std::to_string(c->modDate))
                + " deleted " + std::to_string(c->deleted) + " selected " + std::to_string(c->selected) + " fat "
                + std::to_string(c->isFATEntry) + " blocks " + std::to_string(c->sectorsPerBlock) + "@"
                + std::to_string(c->blocksStartsAtSector) + " extents";
            for (const ExtP* e = c->dataExtList; e; e = e->next)
                line += " " + std::to_string(e->startBlock) + "+" + std::to_string(e->blockCount);
            out.push_back(line);
        }
        std::vector<Frame> children;
        for (NewDir* c : NewDirStore::children(f.dir))
            children.push_back({c, f.path + "/" + Utf16::toUtf8(NewDirStore::fileNameView(c))});
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return out;
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace sessiontest
