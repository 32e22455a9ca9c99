/*
 * Recognises two MIDI containers and sizes each its own way: RIFF by its header's size field,
 * standard MIDI by hopping from track to track. isFile records which one it saw, and
 * fileSizeCalculation relies on that, so isFile has to run first on the same candidate. Lengths
 * under 4096 are rejected, and those past the 2 GiB limit are replaced by a fixed one.
 */
#include "MidFileCheck.h"

#include "ByteView.h"
#include "CancelScanning.h"
#include "FourCC.h"
#include "ReadWindow.h"

namespace {

constexpr uint64_t k2GiB = 0x7FFFFFF8;
constexpr uint64_t kLengthPast2GiB = 0xF00000;
constexpr uint64_t kShortest = 4096;
constexpr uint64_t kFirstTrack = 14;

} // namespace

MidFileCheck::MidFileCheck(std::string path, ScanContext& context) : mountPath(std::move(path)), context_(context) {}

bool MidFileCheck::isFile(FileHeader header, uint64_t)
{
    ByteView bytes(header);
    // Reset on each call, so a RIFF candidate leaves no mark on the next one.
    bRiffMidiFile = false;
    if (bytes.matches(0, "RIFF") && bytes.matches(8, "RMID")) {
        bRiffMidiFile = true;
        return true;
    }
    return bytes.matches(0, "MThd") && bytes.matches(14, "MTrk");
}

// Docs: docs/formats/audio-video.md.
uint64_t MidFileCheck::fileSizeCalculation(FileHeader, uint64_t sector)
{
    ReadWindow window(readDiskFromMidFileCheck, mountPath, context_, sector, ReadWindow::Placement::Aligned);
    if (!window.load(0))
        return 0;
    if (bRiffMidiFile) {
        auto riffSize = window.le32(4);
        if (!riffSize)
            return 0;
        // The RIFF size leaves out the 8 bytes of id and size: 10000 gives 10008. Widening first
        // keeps a size near 4 GiB from wrapping to a small number.
        uint64_t n = uint64_t(*riffSize) + 8;
        if (n > k2GiB)
            return kLengthPast2GiB;
        return n < kShortest ? 0 : n;
    }
    auto tracks = window.be16(10);
    if (!tracks || *tracks == 0 || bCancelScanning)
        return 0;
    uint64_t offset = kFirstTrack;
    for (uint32_t track = 0; track < *tracks && !bCancelScanning; ++track) {
        auto id = window.be32(offset);
        // A failed read keeps the tracks already stepped over; before the first one, offset is 14
        // and the result is 0.
        if (!id)
            break;
        if (*id != fourCC("MTrk"))
            return offset < kShortest ? 0 : offset + 512;
        auto length = window.be32(offset + 4);
        if (!length)
            break;
        // A track's length leaves out its 8-byte header: 5000 bytes at offset 14 put the next
        // track at 5022.
        offset += 8 + uint64_t(*length);
        if (offset > k2GiB)
            return kLengthPast2GiB;
    }
    return offset < kShortest ? 0 : offset;
}
