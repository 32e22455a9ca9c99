/*
 * Stores an extent's two block numbers in a keyed archive as signed integers and rebuilds an equal
 * extent from them.
 */
#include "Extent.h"

#include "ArchiveClassRegistry.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

void Extent::encodeWithCoder(KeyedArchiver& coder) const
{
    // 32-bit fields stored by their bits: blocks past 2^31 come back unchanged.
    coder.encodeInt32(static_cast<int32_t>(startBlock), "startBlock");
    coder.encodeInt32(static_cast<int32_t>(blockCount), "blockCount");
}

std::shared_ptr<Extent> Extent::initWithCoder(KeyedUnarchiver& coder)
{
    auto extent = std::make_shared<Extent>();
    // The cast back restores the bits: 2147483648 is stored as -2147483648 and returns unchanged.
    extent->startBlock = static_cast<uint32_t>(coder.decodeInt32ForKey("startBlock"));
    extent->blockCount = static_cast<uint32_t>(coder.decodeInt32ForKey("blockCount"));
    return extent;
}

void Extent::registerArchiveClass()
{
    // The name has to equal what className() gives.
    ArchiveClassRegistry::registerClass("Extent", [](KeyedUnarchiver& coder) -> ObjectRef { return initWithCoder(coder); });
}
