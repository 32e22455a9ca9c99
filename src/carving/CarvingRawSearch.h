#pragma once

#include "BlockSectorsCheck.h"
#include "CatalogueHits.h"
#include "PhotoMethodCheck.h"
#include "RawSearch.h"

#include <cstdint>
#include <string>

struct BlockArea;
class CatalogueValidation;
class SnapshotPair;

// The raw search loops the scan threads call (RawSearch), installed once by the program.
// Each loop appends to the snapshot pair the controller made before it started.
class CarvingRawSearch : public RawSearch {
public:
    struct SnapshotFiles {
        std::string dataFile;
        std::string positionFile;
    };

    explicit CarvingRawSearch(SnapshotFiles snapshot);

    void populateBTreeSigArray(Volume& volume) override;
    void signatureSearchDiskPhotoMethodStartAt(Volume& volume, uint64_t position) override;
    void signatureSearchDiskStartAt(Volume& volume, uint64_t position) override;
    void signatureSearchOnFreeSpaceOnlyStartAt(Volume& volume, uint64_t position) override;
    void signatureSearchStartAt(Volume& volume, uint64_t position) override;
    void signatureSearchOnFreeSpaceOnFATVolumeStartAt(Volume& volume, uint64_t position) override;
    void signatureSearchFATStartAt(Volume& volume, uint64_t position) override;
    void signatureSearchVolPhotoAndFileRecoveryMethodStartAt(Volume& volume, uint64_t position) override;

    // Tests: the validators the photo method makes, the X3F validator's report, and the
    // most a window read takes at once.
    void setValidatorMaker(PhotoMethodCheck::Maker maker) { maker_ = std::move(maker); }
    void setX3fKind(PhotoMethodCheck::X3fKind kind) { x3fKind_ = std::move(kind); }
    void setChunkBytes(uint64_t bytes) { chunkBytes_ = bytes; }
    void setPictureProbe(CatalogueHits::PictureProbe probe) { pictureProbe_ = std::move(probe); }

private:
    // A search inside a volume, a sector of each unit at a time.
    struct BlockLoop {
        CarvingArea area;
        // The number the position records give unit 0.
        uint64_t positionBase = 0;
        bool photo = true;
        BlockSectorsCheck::UsedFlags used;
        BlockSectorsCheck::Known known;
        bool countKnownUnit = false;
        bool progressEveryUnit = false;
    };

    // The photo method over area with the frame's status text; the catalogue method's
    // validators of the other types read within validatorArea.
    void photoMethodLoop(Volume& volume, CarvingArea area, const BlockArea& validatorArea, const char* status,
        uint64_t position);
    void blockLoop(Volume& volume, const BlockLoop& loop, uint64_t position);
    // The photo method then the catalogue method, or the catalogue method alone.
    void hfsFreeSpaceLoop(Volume& volume, uint64_t position, bool photo);
    void fatFreeSpaceLoop(Volume& volume, uint64_t position, bool photo);
    // Told once the loop has ended.
    static void reportLeftOut(const SnapshotPair& snapshot);
    static void reportNotBuiltYet(const CatalogueValidation& validation);

    SnapshotFiles snapshot_;
    PhotoMethodCheck::Maker maker_;
    PhotoMethodCheck::X3fKind x3fKind_;
    uint64_t chunkBytes_ = CarvingWindows::kChunkBytes;
    CatalogueHits::PictureProbe pictureProbe_;
};
