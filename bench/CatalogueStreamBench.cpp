// The catalogue's MPEG validators over long streams, the two loops that go over a file byte
// by byte or packet by packet: a 256 MiB MPEG video elementary stream (a start code every
// 4 KiB, the sequence end and zeros after it) and, after it in the image, a 256 MiB transport
// stream of 192-byte packets, each sized by one check through the code table, beside a plain
// read of 256 MiB of the image. Prints MB/s and the ratios to the plain read. Build in a
// Release tree with -DVYN_SANITIZE=OFF -DVYN_BUILD_BENCH=ON; --sector-size=4096 for 4 KB
// sectors.
#include "BenchImageFile.h"
#include "CatalogueCodeTable.h"
#include "CatalogueValidation.h"
#include "DevicePolicy.h"
#include "DeviceReadSession.h"
#include "ImageRates.h"
#include "Sig.h"
#include "Volume.h"

#include <fstream>

namespace {

constexpr uint64_t kStreamBytes = uint64_t(256) << 20;
constexpr uint64_t kTail = 8192;
constexpr uint32_t kMpg = 19, kMts = 31;
uint32_t gSector = 512;
ImageRates gRates(kStreamBytes);
std::string gPath;

std::vector<uint8_t> videoStream()
{
    std::vector<uint8_t> b(kStreamBytes, 0x5A);
    const uint8_t header[] = {0, 0, 1, 0xB3, 0x0A, 0x00, 0x78, 0x13};
    std::copy(std::begin(header), std::end(header), b.begin());
    for (uint64_t at = 4096; at < kStreamBytes - kTail; at += 4096)
        b[at] = 0, b[at + 1] = 0, b[at + 2] = 1, b[at + 3] = 0;
    const uint64_t end = kStreamBytes - kTail;
    b[end] = 0, b[end + 1] = 0, b[end + 2] = 1, b[end + 3] = 0xB7;
    std::fill(b.begin() + static_cast<std::ptrdiff_t>(end + 4), b.end(), 0);
    return b;
}

std::vector<uint8_t> transportStream()
{
    std::vector<uint8_t> b(kStreamBytes, 0x5A);
    for (uint64_t at = 0; at + 192 <= kStreamBytes - kTail; at += 192)
        b[at + 4] = 0x47;
    std::fill(b.end() - kTail, b.end(), 0);
    return b;
}

void makeImage()
{
    DevicePolicy::setAcceptImageFiles(true);
    gPath = bench::newImageFile("vyn-catalogue-streams");
    std::ofstream f(gPath, std::ios::binary);
    for (const auto& stream : {videoStream(), transportStream()})
        f.write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
    f.close();
    ImageRates::warm(gPath, 2 * kStreamBytes);
}

// One check of a hit at sector atBlock for code, with the scan thread's read session.
void sized(benchmark::State& state, const std::string& name, uint32_t code, uint64_t atBlock)
{
    uint64_t found = 0;
    gRates.over(state, name, [&] {
        Volume v;
        v.initWithDictionary(Dict::make({{"Path", gPath}, {"Size", Value::unsignedInteger(2 * kStreamBytes)},
            {"Preferred Block Size", Value::integer(gSector)}, {"WhetherDiskDict", Value::boolean(true)}}));
        v.resetSigArraysAndBtreesAndOthers();
        CatalogueValidation validation(v, BlockArea::ofMedium(v));
        Sig sig;
        sig.setTypeOfFile(code);
        DeviceReadSession session(v.cPath);
        CatalogueCodeTable::check(validation, atBlock, sig);
        found = sig.foundSize();
    });
    state.counters["found MB"] = double(found) / 1e6;
}

void BM_PlainRead(benchmark::State& state)
{
    gRates.plainRead(state, "plain read, 1 MiB reads", gPath, 1 << 20);
}

void BM_MpegVideoScan(benchmark::State& state)
{
    sized(state, "mpeg video scan", kMpg, 0);
}

void BM_TransportPacketWalk(benchmark::State& state)
{
    sized(state, "transport packet walk", kMts, kStreamBytes / gSector);
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MpegVideoScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TransportPacketWalk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    bool ran = ImageRates::run(argc, argv, gSector, makeImage);
    if (ran) {
        gRates.print();
        for (const char* name : {"mpeg video scan", "transport packet walk"})
            if (gRates.has("plain read, 1 MiB reads") && gRates.has(name))
                std::printf("  %s at %.2f of the plain read\n", name,
                    gRates.rate(name) / gRates.rate("plain read, 1 MiB reads"));
    }
    if (!gPath.empty())
        ::unlink(gPath.c_str());
    return ran ? 0 : 1;
}
