#pragma once

#include "ExtCompP.h"
#include "ExtP.h"
#include "NewDirP.h"

#include <cstdint>

class BTreeTableClass;
class NewDirViewHelper;

// One file or folder of the recovered tree. Plain data: made zero-filled (new NewDir{}),
// filled and linked through NewDirStore, and freed only by NewDirStore::freeNDir, which
// frees what the node owns (its strings, extents, fragments, list elements, direct arrays
// and, through childrenList, its children). The lists are changed only through the store,
// which keeps each count, head and tail in step.
struct NewDir {
    NewDirViewHelper* viewHelper = nullptr; // not owned
    uint64_t fileSize = 0;
    uint32_t createDate = 0;
    uint32_t modDate = 0;
    uint32_t parentID = 0;
    uint32_t fileID = 0;
    BTreeTableClass* btree = nullptr;        // not owned
    BTreeTableClass* btreeAdvScan = nullptr; // not owned
    uint32_t fileCount = 0;
    uint32_t childrenCount = 0;
    // Marked nodes below this one through the current children lists, as a walk of them
    // would count them; kept by marking and recounted with each arrangement, so the outline
    // shows a folder's mark without walking its subtree. Not stored in tree records.
    uint32_t childrenSelectedCount = 0;
    NewDir** childrenDirectArray = nullptr;
    NewDir** deletedChildrenDirectArray = nullptr;
    uint32_t childrenArrayCount = 0;
    uint32_t deletedChildrenArrayCount = 0;
    NewDirP* childrenList = nullptr;
    NewDirP* deletedChildrenList = nullptr;
    // Last elements of the two lists, so that appending to a folder of a million children
    // does not walk it.
    NewDirP* childrenListTail = nullptr;
    NewDirP* deletedChildrenListTail = nullptr;
    uint32_t blocksStartsAtSector = 0;
    uint32_t extraBytesToMove = 0;
    uint16_t fileNameLength = 0;
    uint16_t pathNameLength = 0;
    uint16_t repeatCount = 0;
    uint16_t fileType = 0; // 1 folder, 2 file
    NewDir* reservedDir = nullptr;
    NewDir* pndirPointer = nullptr;
    // Wide: HFS+ blocks of 256 sectors and more must not wrap to 0.
    uint32_t sectorsPerBlock = 0;
    uint8_t extensionLength = 0;
    uint8_t showDeletedOnly = 0;
    uint8_t selected = 0;
    uint8_t isFATEntry = 0;
    uint8_t complete = 0;
    uint8_t deleted = 0;
    uint8_t reservedFlag = 0;
    uint32_t dataExtCount = 0;
    uint32_t dataExtCompCount = 0;
    ExtP* dataExtList = nullptr;
    ExtCompP* dataExtCompList = nullptr;
    char16_t* fileNameChars = nullptr;  // fileNameLength units, host order, no terminator
    char16_t* pathNameChars = nullptr;  // pathNameLength units
    char16_t* extensionChars = nullptr; // extensionLength units, without the dot
};

enum : uint16_t {
    kNewDirFolder = 1,
    kNewDirFile = 2,
};
