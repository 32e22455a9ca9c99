/*
 * Recognises a PSD by its header and works out its length in two stages through one ReadWindow.
 * The three length-prefixed sections after the 26-byte header are skipped by their lengths, then
 * the image data is scanned four bytes at a time towards a target size. That target comes from the
 * dimensions, depth, colour mode and layer count. A failed read gives 0, while a stop request
 * returns the position reached plus slack.
 */
#include "PsdFileCheck.h"

#include "ByteView.h"
#include "CancelScanning.h"
#include "ReadWindow.h"

#include <algorithm>

namespace {

// Sizes are bounded by the largest estimate the format's rule allows (1.9 GiB): a header
// section or an image-data scan that would pass it ends the walk there.
constexpr double kLargestEstimate = 2040109465.6;
constexpr uint64_t kLargest = 2040109465;
constexpr uint32_t kMostZeroBytes = 50;
constexpr uint32_t kMostLayers = 100;

// Bytes per square inch at 72 dpi of an uncompressed image, by colour mode and depth.
float density(uint16_t mode, uint16_t depth)
{
    // An unlisted depth or mode, or a 0 in the tables, makes the estimate 0, and the target then
    // rests on the header sections alone.
    int column = depth == 1 ? 0 : depth == 8 ? 1 : depth == 16 ? 2 : depth == 32 ? 3 : -1;
    if (column < 0)
        return 0;
    static constexpr float kBitmap[] = {648.0f, 0, 0, 0};
    static constexpr float kGray[] = {0, 5181.44f, 10342.4f, 20787.2f};
    static constexpr float kRgb[] = {0, 15564.8f, 31129.6f, 62259.2f};
    static constexpr float kCmyk[] = {0, 20787.2f, 41574.4f, 0};
    static constexpr float kLab[] = {0, 15564.8f, 31129.6f, 0};
    switch (mode) {
    case 0:
        return kBitmap[column];
    case 1:
    case 2:
    case 7:
    case 8:
        return kGray[column];
    case 3:
        return kRgb[column];
    case 4:
        return kCmyk[column];
    case 9:
        return kLab[column];
    default:
        return 0;
    }
}

} // namespace

PsdFileCheck::PsdFileCheck(std::string path, ScanContext& context) : mountPath(std::move(path)), context_(context) {}

bool PsdFileCheck::isFile(FileHeader header, uint64_t)
{
    ByteView bytes(header);
    // The signature "8BPS", version 1, then six reserved bytes that must be zero.
    return bytes.be32(0) == 0x38425053 && bytes.be32(4) == 0x00010000 && bytes.be32(8) == 0;
}

// Docs: docs/formats/still-images.md.
uint64_t PsdFileCheck::fileSizeCalculation(FileHeader, uint64_t sector)
{
    ReadWindow window(readDiskFromPsdFileCheck, mountPath, context_, sector);
    if (!window.load(0))
        return 0;
    auto height = window.be32(14);
    auto width = window.be32(18);
    auto depth = window.be16(22);
    auto mode = window.be16(24);
    if (!height || !width || !depth || !mode)
        return 0;
    if (*height == 0 || *width == 0)
        return 0;
    double larger = std::max(*height, *width);
    double smaller = std::min(*height, *width);
    // Works out to density times area: 1440 by 720 in 8-bit RGB gives 15564.8 * 20 * 20 / 2 =
    // 3112960 bytes. The zero check above keeps the division valid.
    double estimate = double(density(*mode, *depth)) * (larger / 72) * (larger / 72) / (larger / smaller);

    // Colour mode data, image resources, layer and mask information.
    uint64_t total = 26;
    uint32_t layers = 1;
    for (int section = 0; section < 3; ++section) {
        auto length = window.be32(total);
        if (!length)
            return 0;
        uint64_t next = total + *length + 4;
        if (next > kLargest)
            return total + 512;
        total = next;
        // After the second section, total stands at the layer and mask section, whose two 4-byte
        // lengths come before the layer count. A count of 0 or above 100 is taken as 1.
        if (section == 1) {
            auto layerCount = window.be16(total + 8);
            if (!layerCount)
                return 0;
            layers = *layerCount >= 1 && *layerCount <= kMostLayers ? *layerCount : 1;
        }
    }

    // The target is at least three times what the header sections take, so the scan has room even
    // when the estimate is 0. The cap is applied again below because the tripled total can pass
    // it.
    double wanted = std::max(3.0 * double(total), std::min(estimate * layers, kLargestEstimate));
    uint64_t target = std::min(static_cast<uint64_t>(wanted), kLargest);
    if (total < target && !bCancelScanning) {
        uint32_t zeroBytes = 0;
        while (true) {
            auto word = window.be32(total);
            if (!word)
                return 0;
            if (*word == 0) {
                // Twelve zero words in a row make 48 bytes; the thirteenth would make 52 and ends
                // the scan before it is counted. A nonzero word starts the run again.
                if (zeroBytes + 4 > kMostZeroBytes)
                    break;
                zeroBytes += 4;
            } else {
                zeroBytes = 0;
            }
            total += 4;
            if (total >= target || bCancelScanning)
                break;
        }
    }
    return total + 512;
}
