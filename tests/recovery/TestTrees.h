#pragma once

#include "NewDirStore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Small trees for the node-store tests. A Tree owns its root and frees it with the store,
// so AddressSanitizer sees every leak and every double free.
using Tree = NewDirStore::OwnedTree;

inline NewDir* makeNode(uint16_t type, const std::u16string& name, uint32_t fileID = 0)
{
    auto* dir = new NewDir{};
    dir->fileType = type;
    dir->fileID = fileID;
    NewDirStore::setFileName(std::u16string_view(name), dir);
    return dir;
}

inline NewDir* addFolder(NewDir* parent, const std::u16string& name, uint64_t size = 0)
{
    NewDir* folder = makeNode(kNewDirFolder, name);
    folder->fileSize = size;
    folder->pndirPointer = parent;
    NewDirStore::addChild(folder, parent);
    return folder;
}

inline NewDir* addFile(NewDir* parent, const std::u16string& name, uint64_t size, uint8_t deleted = 0)
{
    NewDir* file = makeNode(kNewDirFile, name);
    file->fileSize = size;
    file->deleted = deleted;
    file->fileCount = 1;
    file->pndirPointer = parent;
    NewDirStore::addChild(file, parent);
    return file;
}

inline Tree makeRoot()
{
    NewDir* root = makeNode(kNewDirFolder, u"Root", 2);
    root->parentID = 1;
    NewDirStore::setPathName(std::u16string_view(u"1"), root);
    return Tree(root);
}

using Names = std::vector<std::u16string>;

// The names of a list, in order.
inline std::vector<std::u16string> namesOf(NewDirStore::ChildRange range)
{
    std::vector<std::u16string> out;
    for (NewDir* child : range)
        out.push_back(NewDirStore::fileNameOfDir(child));
    return out;
}

// Counts as the scans keep them: every folder holds the totals of what lies below it.
inline void countAsScanned(NewDir* dir)
{
    dir->fileCount = dir->fileType == kNewDirFile ? 1 : 0;
    dir->childrenCount = 0;
    if (dir->fileType == kNewDirFolder)
        dir->fileSize = 0;
    for (NewDir* child : NewDirStore::children(dir)) {
        countAsScanned(child);
        if (child->fileType == kNewDirFolder) {
            dir->fileCount += child->fileCount;
            dir->childrenCount += child->childrenCount + 1;
            dir->fileSize += child->fileSize;
        } else {
            dir->fileCount += 1;
            dir->childrenCount += 1;
            dir->fileSize += child->fileSize;
        }
    }
}
