#include "CatalogueValidatorRig.h"

#include "Sig.h"

#include <algorithm>
#include <cstring>

namespace {

std::shared_ptr<Volume> volumeOver(uint32_t bytesPerSector, uint64_t areaSectors, uint64_t volumeStart)
{
    auto v = std::make_shared<Volume>();
    v->setPath(CatalogueValidatorRig::kPath);
    v->setCPath();
    v->setU32BytesInSector(bytesPerSector);
    v->setSizeInSect(areaSectors);
    v->setHPlusVolStart(volumeStart);
    v->setBlockSize(1);
    v->setTotalBlocks(areaSectors);
    return v;
}

} // namespace

CatalogueValidatorRig::CatalogueValidatorRig(uint32_t bytesPerSector, uint64_t areaSectors, uint64_t volumeStart)
    : bytesPerSector_(bytesPerSector), volumeStart_(volumeStart),
      volume_(volumeOver(bytesPerSector, areaSectors, volumeStart)),
      validation_(*volume_, BlockArea::ofBlocks(*volume_))
{
    // A sector past the area, so that a read running past it would find bytes to read.
    device_.add(kPath, std::vector<uint8_t>((volumeStart + areaSectors + 1) * bytesPerSector, 0));
    controller_.listPaths({kPath});
}

void CatalogueValidatorRig::put(uint64_t sector, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t>& disk = device_.bytes(kPath);
    size_t at = static_cast<size_t>((volumeStart_ + sector) * bytesPerSector_);
    if (disk.size() < at + bytes.size())
        disk.resize(at + bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), disk.begin() + static_cast<std::ptrdiff_t>(at));
}

void CatalogueValidatorRig::failSector(uint64_t sector)
{
    device_.failSector(kPath, volumeStart_ + sector, bytesPerSector_);
}

CatalogueValidatorRig::Checked CatalogueValidatorRig::check(uint32_t typeOfFile, uint64_t atBlock)
{
    auto sig = std::make_shared<Sig>();
    sig->setTypeOfFile(typeOfFile);
    sig->setExtension("ext");
    Checked c;
    c.answer = CatalogueCodeTable::check(validation_, atBlock, *sig);
    c.foundSize = sig->foundSize();
    c.skipFileSize = sig->skipFileSize();
    c.skipSize = sig->skipSize();
    c.extension = sig->extension();
    return c;
}
