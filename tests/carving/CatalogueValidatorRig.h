#pragma once

#include "BlockArea.h"
#include "CarvingRig.h"
#include "CatalogueCodeTable.h"
#include "CatalogueValidation.h"
#include "LogCapture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The name of a table's case run at a sector size, as a test name (letters, digits and '_').
std::string caseName(const char* name, uint32_t bytesPerSector);

// The still images' codes.
constexpr uint32_t kBmp = 2, kJpg = 3, kGif = 4, kPng = 6, kIcns = 20;
// The documents' and archives' codes.
constexpr uint32_t kZip = 21, kRar = 23, kPdf = 24, kRtf = 25, kMso = 30, kIndd = 47;
// The audio and video codes.
constexpr uint32_t kWav = 13, kMidi = 14, kMov = 15, kMp3 = 16, kMp4 = 17, kAvi = 18, k3gpp = 26, k3gpp2 = 27,
                   kAiff = 28;

// A test name made of a case's name and a sector size, letters and digits only.
std::string caseName(const std::string& name, uint32_t bytesPerSector);

// A disk held in memory (CarvingRig's) whose Volume is made a partition of it, as a catalogue
// search's validators see it: the Volume starts at device sector volumeStart and its block
// area is areaSectors sectors (blockSize 1). Failed reads are only logged.
class CatalogueValidatorRig {
public:
    CatalogueValidatorRig(uint32_t bytesPerSector, uint64_t areaSectors, uint64_t volumeStart = 0);

    // Places bytes at volume-relative sector (zeros elsewhere); the disk grows to hold them
    // and always holds the whole area.
    void put(uint64_t sector, const std::vector<uint8_t>& bytes);
    // Reads that touch the volume-relative sector fail.
    void failSector(uint64_t sector);
    uint32_t bytesPerSector() const { return bytesPerSector_; }

    // What the check of a hit left: the answer and the Sig's scratch fields.
    struct Checked {
        CatalogueCodeTable::Answer answer = CatalogueCodeTable::Answer::No;
        uint64_t foundSize = 0;
        bool skipFileSize = false;
        uint64_t skipSize = 0;
        std::string extension;
        // What the Volume holds for the hit handling after the check.
        std::string foundName;
        std::string foundParentPath;
    };
    // Checks a hit at volume-relative sector atBlock with a Sig of the code (of maximum size
    // defaultSize MB) whose scratch fields are cleared, as are the Volume's found name and
    // path, through the code table.
    Checked check(uint32_t typeOfFile, uint64_t atBlock, uint32_t defaultSize = 0);

    Volume& volume() { return disk_.volume(); }
    CatalogueValidation& validation() { return validation_; }
    InMemoryDevice& device() { return disk_.device(); }

private:
    uint32_t bytesPerSector_;
    uint64_t volumeStart_;
    LogCapture log_;
    CarvingRig disk_;
    CatalogueValidation validation_;
};
