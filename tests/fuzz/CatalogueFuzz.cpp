// Feeds random and mutated bytes to the catalogue validators built so far, as a volume whose
// block area begins with the candidate. The first input byte steers the run: bit 0 the sector
// size (4096, else 512), bit 1 a failed read of the sector (byte >> 4) + 1, bit 2 a stop
// request after the (byte >> 4) + 1st read. The second byte cuts that many sectors off the end
// of the area. The rest is the volume, from the candidate's sector on.
#include "CatalogueCodeTable.h"
#include "CatalogueValidation.h"
#include "InMemoryDevice.h"
#include "RecordingController.h"
#include "Sig.h"
#include "Volume.h"

#include <cstdio>
#include <cstdlib>

namespace {

const std::string kPath = "/dev/vyn-catalogue-fuzz";

// The formats sized by a walk over the file: none may reach past the block area.
bool walked(uint32_t code)
{
    return code == 3 || code == 4 || code == 6 || code == 14 || code == 15 || code == 16 || code == 17 || code == 19
        || code == 21 || code == 23 || code == 24 || code == 25 || code == 26 || code == 27 || code == 31 || code == 47;
}

// A Sony SRF is reported 1.2 times the length its jump covers.
constexpr uint32_t kSonyRaw = 10;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t control = data[0];
    const uint32_t sectorSize = control & 1 ? 4096 : 512;
    std::vector<uint8_t> bytes(data + 2, data + size);
    const uint64_t sectors = (bytes.size() + sectorSize - 1) / sectorSize;
    bytes.resize(sectors * sectorSize + sectorSize, 0x2C);

    InMemoryDevice device;
    device.add(kPath, bytes);
    RecordingController controller;
    controller.listPaths({kPath});
    if (control & 2)
        device.failSector(kPath, (control >> 4) + 1, sectorSize);
    Volume volume;
    volume.setPath(kPath);
    volume.setCPath();
    volume.setU32BytesInSector(sectorSize);
    volume.setSizeInSect(sectors + 1);
    volume.setBlockSize(1);
    volume.setTotalBlocks(sectors > data[1] ? sectors - data[1] : 1);
    if (control & 4)
        device.setAfterRead([&volume, after = (control >> 4) + 1](int reads) {
            if (reads == after)
                volume.stopTreeThread = true;
        });

    CatalogueValidation validation(volume, BlockArea::ofBlocks(volume));
    const uint64_t areaBytes = validation.area().sectors * sectorSize;
    for (const auto& entry : CatalogueCodeTable::entries()) {
        if (entry.status != CatalogueCodeTable::Status::Built)
            continue;
        Sig sig;
        sig.setTypeOfFile(entry.typeOfFile);
        // A maximum size, so that the text and end-record searches run past their first window.
        sig.setDefaultSize(1);
        if (CatalogueCodeTable::check(validation, 0, sig) != CatalogueCodeTable::Answer::Yes)
            continue;
        if (walked(entry.typeOfFile) && sig.foundSize() > areaBytes) {
            std::fprintf(stderr, "%.*s gave a length past the block area\n", int(entry.validator.size()),
                entry.validator.data());
            std::abort();
        }
        bool srf = entry.typeOfFile == kSonyRaw && sig.extension() == "srf";
        if (sig.skipFileSize() && !srf && sig.skipSize() != sig.foundSize() / sectorSize) {
            std::fprintf(stderr, "%.*s gave a jump that is not its length\n", int(entry.validator.size()),
                entry.validator.data());
            std::abort();
        }
    }
    return 0;
}
