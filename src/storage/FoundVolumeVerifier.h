#pragma once

#include "Array.h"
#include "BTNodeDescriptor_.h"
#include "Dict.h"
#include "VolumeInformationBlock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class DMedia;

// Decides for the lost-volume search whether a usable HFS+ volume lies where a header was
// found, rates its catalog (its validity, 0 to 100), names it, and records it as a
// found-volume record in the DMedia's volumeScanArray. The candidate comes as arguments;
// the DMedia's bookkeeping fields then describe it (vib, HPlusVolStart, and what
// HfsVolumeGeometry reads). Runs on the search's thread, polling abortVolumeScan at every
// node it reads.
//
// Every number taken from the volume is bounded before it drives a read: the header must
// pass verifyVIB, node sizes must be powers of two from 512 to 32768 bytes and at least a
// sector, the catalog's extents are cut at the volume's end (or the disk's, when that
// comes first) and at the catalog's length, a node's record count must fit its offset
// table, the leaf walk ends at a node seen before and at a link past the tree's node
// count, and the first leaf's key and folder record are read through BTNodeView.
class FoundVolumeVerifier {
public:
    explicit FoundVolumeVerifier(DMedia& media) : m_(media) {}

    // The header test: allocation blocks of 1, 2, 4, 8 or 16 whole sectors, and every field
    // a volume in use has set non-zero.
    static bool verifyVIB(const VolumeInformationBlock& vib, uint32_t bytesInSector);

    // The volume whose converted header is header and which starts at device sector
    // volumeStart. validityPair comes in empty. Afterwards element 0 is the validity shown (a boxed int)
    // and element 1 "Valid", "Partial Valid" (a B-tree header unreadable; the later elements
    // then hold the final rating) or "Invalid" (stopped, a header verifyVIB refuses, or
    // neither a catalog header nor a catalog leaf found: no record is left). A volume that passes gets one record appended
    // to volumeScanArray; one whose first leaf is not its root folder's gets none, though
    // its pair stays "Valid".
    void verifyVolumeAndGetData(const VolumeInformationBlock& header, uint64_t volumeStart,
        const ArrayRef& validityPair, uint64_t whetherAlternateSector);

    // Element 1 of a pair ("" when absent).
    static std::string status(const ArrayRef& validityPair);

    // part × 100 / whole in 64 bits, held to 0..100; 0 when whole is 0.
    static int percent(uint64_t part, uint64_t whole);

private:
    struct CatalogHeader {
        uint32_t leafRecords = 0;
        uint32_t totalNodes = 0;
        uint32_t freeNodes = 0;
    };
    struct NodeCount {
        uint64_t counted = 0;
        uint64_t slots = 0;
    };
    enum class FirstLeaf { RootFolder, NotRootFolder, NotChainStart };

    // Cuts catalogExt at the volume's end, or the disk's when that comes first, and at the
    // catalog's length.
    void cutCatalogExtents();
    // Leaf nodes among the catalog's node slots of nodeSectors; nullopt when stopped.
    std::optional<NodeCount> countLeafNodes(int32_t nodeSectors);
    // Records on the leaf chain from firstLeafNode; nullopt when stopped.
    std::optional<uint64_t> walkLeafChain(const CatalogHeader& header);
    FirstLeaf readFirstLeaf(std::string& name);
    void appendRecord(int validity, const std::string& name);

    // The node's descriptor, when its record count fits a node of nodeSectors.
    std::optional<BTNodeDescriptor_> readDescriptor(uint64_t sector, int32_t nodeSectors);
    bool stopRequested() const;

    DMedia& m_;
    uint64_t whetherAlternateSector_ = 0;
    std::vector<uint8_t> sector_;
};
