#pragma once

#include <cstdint>
#include <string_view>

struct NewDir;
class SnapshotPair;
class Volume;

// The nodes the photo method makes: type folders below Root, the file found in one, and the
// JPEG preview found inside a camera RAW file. A folder joins Root, and is written to the
// snapshot, with its first file; every file is written as it is made. Identifiers come from
// the Volume's maxFileID. Scan thread only.
class PhotoResultNodes {
public:
    // Fills a zero-filled node as a type folder named fileName whose files take extension
    // (given with its leading dot, stored without).
    static void createSignatureSearchFolderNode(Volume& volume, NewDir* node, std::string_view fileName,
        std::string_view extension);
    // The node of a file of fileSize bytes at volume-relative sector blockNumber in folder.
    static void addDetailsToNdir(Volume& volume, NewDir* folder, uint64_t fileSize, uint64_t blockNumber,
        SnapshotPair& fileDesc);
    // The node of a JPEG of fileSize bytes that begins extraBytesToMove bytes into
    // volume-relative sector sectorNumber, in the "RAW Jpg Files" folder. Its size is not
    // added to Root's.
    static void addDetailsOfRawJpgFile(Volume& volume, NewDir* folder, uint64_t sectorNumber, uint64_t fileSize,
        uint32_t extraBytesToMove, SnapshotPair& fileDesc);

private:
    static void addFile(Volume& volume, NewDir* folder, std::u16string_view name, uint64_t fileSize, uint64_t sector,
        uint32_t extraBytesToMove, bool sizeToRoot, SnapshotPair& fileDesc);
};
