/*
 * Turns photos found by signature into tree nodes and keeps the sums and links of their folder and
 * Root in step. A type folder is filled first, since addFile reads its identifier, path and
 * counts. The two addDetails methods make a numbered name from the folder's child count and leave
 * the rest to addFile, which links the node and appends it to the snapshot.
 */
#include "PhotoResultNodes.h"

#include "NewDirStore.h"
#include "ScanTreeNodes.h"
#include "SnapshotPair.h"
#include "Utf16.h"
#include "Volume.h"

#include <string>

namespace {

constexpr uint32_t kRootID = 2;

std::u16string utf16(std::string_view text)
{
    return Utf16::fromUtf8(text);
}

} // namespace

void PhotoResultNodes::createSignatureSearchFolderNode(Volume& volume, NewDir* node, std::string_view fileName,
    std::string_view extension)
{
    NewDir* root = volume.dirRoot;
    node->fileType = kNewDirFolder;
    // maxFileID is the next free identifier: a folder that takes 500 leaves 501 for the node after
    // it.
    node->fileID = volume.maxFileID++;
    node->parentID = kRootID;
    NewDirStore::setFileName(fileName, node);
    NewDirStore::setPathName(u"/" + std::u16string(NewDirStore::fileNameView(root)), node);
    // substr(1) throws on an empty view, hence the test; ".jpg" is stored as "jpg".
    NewDirStore::setExtension(extension.empty() ? extension : extension.substr(1), node);
    node->pndirPointer = root;
}

void PhotoResultNodes::addFile(Volume& volume, NewDir* folder, std::u16string_view name, uint64_t fileSize,
    uint64_t sector, uint32_t extraBytesToMove, bool sizeToRoot, SnapshotPair& fileDesc)
{
    NewDir* root = volume.dirRoot;
    auto* file = new NewDir{};
    file->fileType = kNewDirFile;
    file->blocksStartsAtSector = 0;
    file->parentID = folder->fileID;
    file->fileID = volume.maxFileID++;
    NewDirStore::setFileName(name, file);
    NewDirStore::setPathName(std::u16string_view(ScanTreeNodes::pathBelow(folder)), file);
    file->fileSize = fileSize;
    file->sectorsPerBlock = 1;
    file->deleted = 1;
    file->extraBytesToMove = extraBytesToMove;
    file->fileCount = 1;

    folder->fileSize += fileSize;
    ++folder->childrenCount;
    ++folder->fileCount;
    folder->deleted = 1;
    folder->pndirPointer = root;
    if (sizeToRoot)
        root->fileSize += fileSize;
    ++root->childrenCount;
    ++root->fileCount;

    file->pndirPointer = folder;
    const uint64_t bytesPerSector = volume.u32BytesInSector;
    // Rounds up to whole sectors, which are the blocks here: 1025 bytes in 512-byte sectors take
    // 3.
    NewDirStore::addDataExtStartBlock(sector, uint32_t((fileSize + bytesPerSector - 1) / bytesPerSector), file);
    // Has to be tested before the file becomes a child, while an empty array still marks a folder
    // that has not joined Root. The folder is appended before its file, with the sums above
    // already updated.
    if (folder->childrenArrayCount == 0) {
        ++root->childrenCount;
        NewDirStore::addChild(folder, root);
        fileDesc.append(volume, folder);
    }
    fileDesc.append(volume, file);
    NewDirStore::addChild(file, folder);
    if (!volume.dirFirstSigFound)
        volume.dirFirstSigFound = folder;
}

void PhotoResultNodes::addDetailsToNdir(Volume& volume, NewDir* folder, uint64_t fileSize, uint64_t blockNumber,
    SnapshotPair& fileDesc)
{
    // The count is read before addFile raises it, so the first file is number 1.
    std::u16string name = u"file" + utf16(std::to_string(folder->childrenCount + 1)) + u"."
        + std::u16string(NewDirStore::extensionView(folder));
    addFile(volume, folder, name, fileSize, blockNumber, 0, true, fileDesc);
}

void PhotoResultNodes::addDetailsOfRawJpgFile(Volume& volume, NewDir* folder, uint64_t sectorNumber, uint64_t fileSize,
    uint32_t extraBytesToMove, SnapshotPair& fileDesc)
{
    std::u16string name = u"file - Raw Jpg" + utf16(std::to_string(folder->childrenCount + 1)) + u".jpg";
    // The preview's bytes lie within a RAW file, so false keeps Root from counting them twice.
    addFile(volume, folder, name, fileSize, sectorNumber, extraBytesToMove, false, fileDesc);
}
