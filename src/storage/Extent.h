#pragma once

#include "Archivable.h"

#include <cstdint>
#include <memory>

class KeyedUnarchiver;

// One run of allocation blocks of a file: a value, copied field by field. Archived as
// class "Extent" with its two fields as 32-bit integers under "startBlock" and
// "blockCount".
class Extent : public Archivable {
public:
    Extent() = default;
    Extent(uint32_t start, uint32_t count) : startBlock(start), blockCount(count) {}

    void setStartBlock(uint32_t value) { startBlock = value; }
    void setBlockCount(uint32_t value) { blockCount = value; }

    std::string className() const override { return "Extent"; }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    // The registered decoder: a missing key gives 0, a value of another kind refuses the archive.
    static std::shared_ptr<Extent> initWithCoder(KeyedUnarchiver& coder);
    // Makes archives of Extent readable (see ArchivableClasses). Any thread.
    static void registerArchiveClass();

    bool operator==(const Extent& other) const
    {
        return startBlock == other.startBlock && blockCount == other.blockCount;
    }

    uint32_t startBlock = 0;
    uint32_t blockCount = 0;
};
