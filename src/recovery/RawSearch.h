#pragma once

#include <cstdint>
#include <memory>

class Volume;

// The raw carving loops the scan threads call, one per carving area and method. The carving
// layer implements them; the program installs one at start-up. Each loop runs on the scan
// thread over the Volume it is given, from its startPos to its endPos, and returns when its
// range is done or stopTreeThread is set. The position is the resume position, used only
// when the Volume's autoCrashRecovery is set (the search then starts just past it).
class RawSearch {
public:
    virtual ~RawSearch() = default;

    // Groups sigArray into the signature groups of btreeSigArray, for the catalogue method.
    virtual void populateBTreeSigArray(Volume& volume) = 0;
    // A whole disk.
    virtual void signatureSearchDiskPhotoMethodStartAt(Volume& volume, uint64_t position) = 0;
    virtual void signatureSearchDiskStartAt(Volume& volume, uint64_t position) = 0;
    // The free allocation blocks of an HFS+ volume.
    virtual void signatureSearchOnFreeSpaceOnlyStartAt(Volume& volume, uint64_t position) = 0;
    virtual void signatureSearchStartAt(Volume& volume, uint64_t position) = 0;
    // The free clusters of a FAT volume.
    virtual void signatureSearchOnFreeSpaceOnFATVolumeStartAt(Volume& volume, uint64_t position) = 0;
    virtual void signatureSearchFATStartAt(Volume& volume, uint64_t position) = 0;
    // Every block of a scanned volume that begins no known file, both methods in one pass.
    virtual void signatureSearchVolPhotoAndFileRecoveryMethodStartAt(Volume& volume, uint64_t position) = 0;

    // The raw search scans use from now on; null: none, and scans skip their raw part. Any
    // thread; a scan takes the one installed when it starts and keeps it until it ends.
    static void install(std::shared_ptr<RawSearch> rawSearch);
    static std::shared_ptr<RawSearch> installed();
};
