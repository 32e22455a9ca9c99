// The catalogue method's MPEG audio validator over a 512 MiB image of music (hand-built MP3
// files of 240 frames back to back, a sector of zeros between them, some behind an ID3v2
// tag), beside a plain read of the image. The search stands in for the disk loop: 1 MiB
// reads, the validator at every sector whose first bytes are a frame sync, "ID" or "RI", and
// a jump over each file found. Prints MB/s, the ratio to the plain read and the files found.
// Build in a Release tree with -DVYN_SANITIZE=OFF -DVYN_BUILD_BENCH=ON; --sector-size=4096
// for 4 KB sectors.
#include "BenchImageFile.h"
#include "CatalogueCodeTable.h"
#include "CatalogueValidation.h"
#include "DevicePolicy.h"
#include "DeviceReadSession.h"
#include "ImageRates.h"
#include "MediaFiles.h"
#include "Sig.h"
#include "Volume.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace {

constexpr uint64_t kImageBytes = uint64_t(512) << 20;
constexpr uint32_t kMp3 = 16;
uint32_t gSector = 512;
ImageRates gRates(kImageBytes);
std::string gPath;
size_t gPlanted = 0;

void makeImage()
{
    DevicePolicy::setAcceptImageFiles(true);
    gPath = bench::newImageFile("vyn-catalogue-media", kImageBytes);
    std::fstream f(gPath, std::ios::in | std::ios::out | std::ios::binary);
    const std::vector<uint8_t> plain = MediaFiles::mp3(240), tagged = MediaFiles::mp3(240, 2000);
    for (uint64_t at = 0;; ++gPlanted) {
        const auto& file = gPlanted % 4 == 3 ? tagged : plain;
        if (at + file.size() > kImageBytes)
            break;
        f.seekp(std::streamoff(at));
        f.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        at = (at + file.size() + gSector - 1) / gSector * gSector + gSector;
    }
    ImageRates::warm(gPath, kImageBytes);
}

bool mayStartMp3(const uint8_t* b)
{
    return (b[0] == 0xFF && b[1] >= 0xE0) || (b[0] == 'I' && b[1] == 'D') || (b[0] == 'R' && b[1] == 'I');
}

void BM_PlainRead(benchmark::State& state)
{
    gRates.plainRead(state, "plain read, 1 MiB reads", gPath, 1 << 20);
}

void BM_Mp3CatalogueSearch(benchmark::State& state)
{
    size_t found = 0;
    gRates.over(state, "mp3 catalogue search", [&] {
        Volume v;
        v.initWithDictionary(Dict::make({{"Path", gPath}, {"Size", Value::unsignedInteger(kImageBytes)},
            {"Preferred Block Size", Value::integer(gSector)}, {"WhetherDiskDict", Value::boolean(true)}}));
        v.resetSigArraysAndBtreesAndOthers();
        CatalogueValidation validation(v, BlockArea::ofMedium(v));
        Sig sig;
        sig.setTypeOfFile(kMp3);
        DeviceReadSession session(v.cPath);
        int fd = ::open(gPath.c_str(), O_RDONLY | O_CLOEXEC);
        std::vector<uint8_t> chunk(1 << 20);
        const uint64_t perChunk = chunk.size() / gSector;
        found = 0;
        uint64_t next = 0;
        for (uint64_t first = 0; first * gSector < kImageBytes; first += perChunk) {
            if (::pread(fd, chunk.data(), chunk.size(), off_t(first * gSector)) != ssize_t(chunk.size()))
                break;
            for (uint64_t h = std::max(first, next); h < first + perChunk; ++h) {
                if (!mayStartMp3(&chunk[(h - first) * gSector]))
                    continue;
                sig.setFoundSize(0);
                sig.setSkipSize(0);
                sig.setSkipFileSize(false);
                if (CatalogueCodeTable::check(validation, h, sig) != CatalogueCodeTable::Answer::Yes)
                    continue;
                ++found;
                // The search goes on at the sector that holds the file's end.
                if (sig.skipFileSize() && sig.skipSize() > 0)
                    h += sig.skipSize() - 1;
                next = h + 1;
            }
        }
        ::close(fd);
    });
    state.counters["files"] = double(found);
    state.counters["planted"] = double(gPlanted);
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Mp3CatalogueSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    bool ran = ImageRates::run(argc, argv, gSector, makeImage);
    if (ran) {
        gRates.print();
        if (gRates.has("plain read, 1 MiB reads") && gRates.has("mp3 catalogue search"))
            std::printf("  mp3 catalogue search at %.2f of the plain read\n",
                gRates.rate("mp3 catalogue search") / gRates.rate("plain read, 1 MiB reads"));
    }
    if (!gPath.empty())
        ::unlink(gPath.c_str());
    return ran ? 0 : 1;
}
