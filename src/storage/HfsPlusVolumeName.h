#pragma once

#include <cstdint>
#include <optional>
#include <string>

class DMedia;

// The name of an HFS+ or HFSX volume: the name of its root folder, read from the first
// record of the catalog's first leaf node. On the way HfsVolumeGeometry fills the DMedia's
// bookkeeping for the volume (vib, blockSize, the extent lists, node sizes, root nodes and
// firstLeafNode), which then describes this volume; the tree fields are cleared first, so
// a tree header that cannot be read never leaves the previous volume's numbers behind.
// nullopt when the volume cannot be named that way; the name itself may be empty.
class HfsPlusVolumeName {
public:
    // Reads the volume header at byte 1024 of the volume at HPlusVolStart; nullopt unless
    // its signature is "H+" or "HX".
    static std::optional<std::string> atVolumeStart(DMedia& media);
    // From the header held in vib: nullopt when its block is smaller than a sector, when its
    // catalog or extents-overflow file has no extents, or when the catalog's header node or
    // first leaf does not read as such. An unreadable extents-overflow header only leaves
    // the catalog without its overflow extents.
    static std::optional<std::string> fromHeader(DMedia& media);
    // The first leaf node (bLink 0, kind leaf, height 1) read whole at firstLeafNode: its
    // first record's key name when the key's parent is 1 and the folder record after it is
    // the root folder (identifier 2).
    static std::optional<std::string> rootFolderName(const DMedia& media);
};
