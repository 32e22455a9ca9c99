#pragma once

#include "RawSearchFrame.h"
#include "SignatureGroupLookup.h"
#include "SignatureGroups.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class CatalogueHits;
class Sig;
class Volume;

// The catalogue method's test of one sector: each signature group looked up in order, the
// matching Sig checked (then the Sigs that share its header, after which no later group is
// looked up; an MP3 Sig's group once more with the sector's own bytes), and the first one
// accepted added as a hit. Scan thread only.
class CatalogueMethodCheck : public RawSearchFrame::UnitTest {
public:
    // groups: the Volume's btreeSigArray, read once here.
    CatalogueMethodCheck(Volume& volume, CatalogueHits& hits);

    // The sector whose bytes begin at at of bytes, at volume-relative sector h: the sectors
    // to jump from h over a file found there, 0 to go on with the next.
    uint64_t testSector(std::span<const uint8_t> bytes, size_t at, uint64_t h);
    // A unit of one sector; a jump makes its target a window's first unit.
    RawSearchFrame::Step test(const RawSearchFrame::Unit& unit) override;

private:
    // The Sig accepted at h, if any, and whether it stands in a group's index itself.
    Sig* accepted(std::span<const uint8_t> bytes, size_t at, uint64_t h, uint16_t word, bool& ownSig);
    bool check(Sig& sig, uint16_t word, bool& mp3, uint64_t h);

    Volume& v_;
    CatalogueHits& hits_;
    std::vector<SignatureGroups::Group> groups_;
    SignatureGroupLookup lookup_;
};
