#pragma once

#include "NewDir.h"
#include "Volume.h"

#include <cstdint>
#include <string>
#include <vector>

// What the searches inside a volume found, read back from the Volume's tree.
struct FoundFile {
    std::string folder;
    uint64_t sector = 0; // volume-relative, where the node begins
    uint64_t size = 0;
    bool operator==(const FoundFile&) const = default;
};
void PrintTo(const FoundFile& f, std::ostream* os);

// The files of the type folders below Root ("JPG Files", ...), in the folders' order.
std::vector<FoundFile> foundFiles(const Volume& v, const std::vector<std::string>& folders);
// The bytes of device that a found file's node names: size bytes from its sector.
std::vector<uint8_t> bytesAt(const std::vector<uint8_t>& device, const Volume& v, const FoundFile& f);
// A file put where a search should find it, sector volume-relative.
struct PlantedFile {
    std::string folder;
    uint64_t sector = 0;
    std::vector<uint8_t> bytes;
};
// found holds the planted files and nothing else, each in its folder at its sector, sized
// at least whole (exactly, when exact) and holding the planted bytes from its first.
void expectFound(const std::vector<uint8_t>& device, const Volume& v, std::vector<FoundFile> found,
    std::vector<PlantedFile> planted, bool exact = false);
// The type folders of the photo method and of the catalogue method.
extern const std::vector<std::string> kPhotoFolders;
extern const std::vector<std::string> kCatalogueFolders;
// The same files as the catalogue method names them.
std::vector<PlantedFile> asCatalogueFinds(std::vector<PlantedFile> planted);
// The photo types of the still-image validators, selected as the signature screen hands them.
ArrayRef stillImageTypes();
