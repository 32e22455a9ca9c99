// Feeds damaged HFS+ and HFSX volumes to the normal scan, as the tree scan runs it: the header
// checks, the node searches, the walk of the leaves, the orphan pass and the post-processing.
// The first input byte steers the run: bit 0 the sector size (4096, else 512), bit 1 a failed
// read of the 4 KB at (byte >> 2) * 4 KB. The rest is the volume, from its first sector.
#include "CancelScanning.h"
#include "HfsScanSupport.h"
#include "NewDirStore.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Every node below folder once; the scan must have made a tree, not a graph with a cycle.
size_t countNodes(const NewDir* root, size_t limit)
{
    size_t seen = 0;
    std::vector<const NewDir*> folders = {root};
    while (!folders.empty()) {
        const NewDir* folder = folders.back();
        folders.pop_back();
        for (NewDir* child : NewDirStore::children(folder)) {
            if (++seen > limit) {
                std::fprintf(stderr, "the scanned tree holds more nodes than the volume has records\n");
                std::abort();
            }
            if (child->fileType == kNewDirFolder)
                folders.push_back(child);
        }
    }
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    uint8_t control = data[0];
    const uint32_t sectorSize = control & 1 ? 4096 : 512;
    ScannedImage image(std::vector<uint8_t>(data + 1, data + size), sectorSize);
    if (control & 2)
        image.device().failBytes(ScannedImage::kDisk, uint64_t(control >> 2) * 4096, 4096);
    bCancelScanning = false;
    if (image.scan())
        image.postProcess();
    // A record takes at least a key length and a record type: no more nodes than that.
    if (image.volume().dirRoot)
        countNodes(image.volume().dirRoot, size / 4 + 16);
    return 0;
}
