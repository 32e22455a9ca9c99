/*
 * Builds a partition on an in-memory disk, places test bytes in it and runs one hit through the
 * code table. The constructor shapes the Volume, put() and failSector() then prepare the disk by
 * volume-relative sector, and check() reports what the validator left in the Sig and the Volume.
 * Disk and Volume are shared by all checks of a rig, so placed bytes and failed sectors stay for
 * later checks.
 */
#include "CatalogueValidatorRig.h"

#include "Sig.h"

#include <algorithm>
#include <cctype>

namespace {

// The disk's Volume made a partition of areaSectors sectors at volumeStart.
BlockArea partition(Volume& v, uint64_t areaSectors, uint64_t volumeStart)
{
    // With one sector per block, block numbers and volume-relative sectors are the same, so tests
    // can use either.
    v.setSizeInSect(areaSectors);
    v.setHPlusVolStart(volumeStart);
    v.setBlockSize(1);
    v.setTotalBlocks(areaSectors);
    return BlockArea::ofBlocks(v);
}

} // namespace

std::string caseName(const char* name, uint32_t bytesPerSector)
{
    std::string text = std::string(name) + "_" + std::to_string(bytesPerSector);
    // The cast matters because isalnum is undefined for negative values, which a plain char may
    // hold. A name like "a b" at 512 becomes a_b_512.
    for (char& ch : text)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return text;
}

// The order of the members matters: disk_ must exist before validation_ is made from its Volume,
// and partition() sets the Volume up while the arguments are evaluated.
CatalogueValidatorRig::CatalogueValidatorRig(uint32_t bytesPerSector, uint64_t areaSectors, uint64_t volumeStart)
    : bytesPerSector_(bytesPerSector), volumeStart_(volumeStart),
      // A sector past the area, so that a read running past it would find bytes to read.
      disk_(std::vector<uint8_t>((volumeStart + areaSectors + 1) * bytesPerSector, 0), bytesPerSector),
      validation_(disk_.volume(), partition(disk_.volume(), areaSectors, volumeStart))
{
}

void CatalogueValidatorRig::put(uint64_t sector, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t>& disk = disk_.device().bytes(CarvingRig::kDisk);
    // Sector 100 with the volume at 64 and 512 bytes per sector is byte 164 * 512 = 83968 of the
    // device.
    size_t at = static_cast<size_t>((volumeStart_ + sector) * bytesPerSector_);
    if (disk.size() < at + bytes.size())
        disk.resize(at + bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), disk.begin() + static_cast<std::ptrdiff_t>(at));
}

void CatalogueValidatorRig::failSector(uint64_t sector)
{
    disk_.device().failSector(CarvingRig::kDisk, volumeStart_ + sector, bytesPerSector_);
}

CatalogueValidatorRig::Checked CatalogueValidatorRig::check(uint32_t typeOfFile, uint64_t atBlock, uint32_t defaultSize)
{
    // A new Sig for each check keeps the results of an earlier hit out of this one. The Volume is
    // reused, so its found name and path are cleared by hand.
    auto sig = std::make_shared<Sig>();
    sig->setTypeOfFile(typeOfFile);
    sig->setExtension("ext");
    sig->setDefaultSize(defaultSize);
    volume().setFoundName({});
    volume().setFoundParentPath({});
    Checked c;
    c.answer = CatalogueCodeTable::check(validation_, atBlock, *sig);
    c.foundSize = sig->foundSize();
    c.skipFileSize = sig->skipFileSize();
    c.skipSize = sig->skipSize();
    c.extension = sig->extension();
    c.foundName = volume().foundName;
    c.foundParentPath = volume().foundParentPath;
    return c;
}

// Takes names built at run time; a string literal picks the const char* overload.
std::string caseName(const std::string& name, uint32_t bytesPerSector)
{
    std::string out = name + "_" + std::to_string(bytesPerSector);
    for (char& ch : out)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return out;
}
