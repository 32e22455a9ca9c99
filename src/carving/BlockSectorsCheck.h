#pragma once

#include "CarvingArea.h"
#include "RawSearchFrame.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

class PhotoMethodCheck;
class Volume;

// The test of a unit of several sectors (an allocation block or a cluster) for the searches
// inside a volume: a unit in use, or one at which a file the file-system scan found begins,
// is passed over; every other sector goes to the photo method and, when that takes nothing,
// to the catalogue method. A file found makes the walk go on at the first sector of a later
// unit. The snapshot counter moves once per sector tested. Scan thread only.
class BlockSectorsCheck : public RawSearchFrame::UnitTest {
public:
    // Fills the 40 used flags (preset to 1) of the window whose first unit is given.
    using UsedFlags = std::function<void(uint64_t firstUnit, std::span<uint8_t, 40> flags)>;
    // Whether a file the file-system scan found begins at the unit.
    using Known = std::function<bool(uint64_t unit)>;
    struct Parts {
        PhotoMethodCheck* photo = nullptr;
        // The catalogue method's test of a sector, as a unit of one sector: a jump of more than
        // one sector is a file found there.
        RawSearchFrame::UnitTest* catalogue = nullptr;
        UsedFlags used;
        Known known;
        // A unit of a known file still counts once for the snapshot.
        bool countKnownUnit = false;
    };

    BlockSectorsCheck(const Volume& volume, CarvingArea area, RawSearchFrame& frame, Parts parts);

    RawSearchFrame::Step test(const RawSearchFrame::Unit& unit) override;

private:
    bool inUse(const RawSearchFrame::Unit& unit);

    const Volume& v_;
    CarvingArea area_;
    RawSearchFrame& frame_;
    Parts parts_;
    std::array<uint8_t, 40> flags_{};
    std::optional<uint64_t> flagsOf_;
};
