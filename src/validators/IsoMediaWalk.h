#pragma once

#include "FileCheck.h"
#include "ReadWindow.h"

#include <cstdint>
#include <functional>

// The QuickTime and ISO base-media family: a file is a run of top-level atoms, each a
// 32-bit size and a four-character type. The seven validators of the family share the
// header pieces and the length walk here and differ only in the rules below.
// Docs: docs/formats/audio-video.md.
class IsoMediaWalk {
public:
    struct Rules {
        ReadWindow::Placement placement = ReadWindow::Placement::Aligned;
        // An atom of size 0 steps 8 bytes (else it ends the walk).
        bool zeroSizeCountsAsEight = false;
        // The walk ends once the total passes 0x7FFFFFF8.
        bool endPast2GiB = true;
        // An ftyp atom that does not start at a multiple of 64 KB ends the walk.
        bool ftypOnlyAt64K = false;
        // Totals above 0xFFFFFFF0: the total without its last atom plus this...
        bool dropLastWhenHuge = false;
        uint64_t slackWhenHuge = 0;
        // ...or, when not dropping, this fixed length.
        uint64_t lengthWhenHuge = 0x3C00200;
        // Totals below 10,240 bytes.
        uint64_t lengthWhenShort = 512;
    };

    // Whether type is one of the eight top-level atom types the walks know.
    static bool isKnownType(uint32_t type);
    // The header's first atom is 8 bytes to 1 MiB long.
    static bool firstSizeFits(FileHeader header);
    // The first atom is an ftyp atom.
    static bool isFtyp(FileHeader header);
    // The three brand bytes of an ftyp atom at offset 8, as a number ("M4A" is 0x4D3441).
    static uint32_t brand(FileHeader header);
    static constexpr uint32_t brandOf(const char (&name)[4])
    {
        return uint32_t(uint8_t(name[0])) << 16 | uint32_t(uint8_t(name[1])) << 8 | uint8_t(name[2]);
    }
    // Whether the atom after the first one has a known type; false when the read fails.
    static bool secondAtomIsKnown(ReadWindow& window, FileHeader header);
    // The header part of the brand classes' test: a first ftyp atom of 8 bytes to 1 MiB
    // with that brand.
    static bool isSizedFtypOfBrand(FileHeader header, uint32_t wanted);
    // The length by the rules, the slack included; 0 when the first read fails. A failed
    // read or a stop request later ends the walk with the atoms counted so far.
    // movedTo is told the first sector of every window read after the first.
    static uint64_t length(ReadWindow& window, const Rules& rules, const std::function<void(uint64_t)>& movedTo = {});
};
