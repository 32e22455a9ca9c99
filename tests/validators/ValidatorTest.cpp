#include "ValidatorTest.h"

#include "ValidatorRegistry.h"

#include <algorithm>

ValidatorTest::ValidatorTest()
{
    DevicePolicy::setAcceptImageFiles(true);
    bCancelScanning = false;
}

ValidatorTest::~ValidatorTest()
{
    DevicePolicy::setAcceptImageFiles(false);
    bCancelScanning = false;
}

std::unique_ptr<FileCheck> ValidatorTest::make(const std::string& className, const DiskImage& image, ScanContext& context)
{
    const auto* entry = ValidatorRegistry::find(className);
    if (!entry || !entry->make) {
        ADD_FAILURE() << className << " is not built";
        return nullptr;
    }
    imagePath = image.write(dir, "disk.img");
    return entry->make(imagePath, context);
}

std::optional<uint64_t> ValidatorTest::ask(FileCheck& check, const DiskImage& image, uint64_t offset, uint32_t bytesPerSector)
{
    auto header = image.header(offset);
    uint64_t sector = offset / bytesPerSector;
    if (!check.isFile(header, sector))
        return std::nullopt;
    return check.fileSizeCalculation(header, sector);
}

std::optional<uint64_t> ValidatorTest::carve(
    const std::string& className, const DiskImage& image, uint64_t offset, uint32_t bytesPerSector)
{
    ScanContext context(bytesPerSector);
    return carve(className, image, offset, context);
}

std::optional<uint64_t> ValidatorTest::carve(
    const std::string& className, const DiskImage& image, uint64_t offset, ScanContext& context)
{
    auto check = make(className, image, context);
    if (!check)
        return std::nullopt;
    return ask(*check, image, offset, context.u32BytesInSectorForScanClasses);
}

ValidatorTest::Filed ValidatorTest::filedBy(
    const std::string& className, const DiskImage& image, uint64_t offset, uint32_t bytesPerSector)
{
    ScanContext context(bytesPerSector);
    imagePath = image.write(dir, "disk.img");
    const std::string_view names[] = {className};
    CheckerList list(imagePath, context, names);
    EXPECT_EQ(list.size(), 1u) << className << " is not built";
    auto outcome = list.test(image.header(offset), offset / bytesPerSector);
    return {outcome.length, outcome.preview};
}

std::optional<uint64_t> ValidatorTest::carveFile(
    const std::string& className, const std::vector<uint8_t>& file, uint32_t bytesPerSector)
{
    DiskImage image(0);
    image.put(kFileOffset, file);
    return carve(className, image, kFileOffset, bytesPerSector);
}

uint64_t psdLengthByRule(const DiskImage& image, uint64_t offset)
{
    auto bytes = image.read(offset, static_cast<size_t>(std::min<uint64_t>(image.size() - offset + 65536, 64 << 20)));
    auto be = [&](uint64_t at, int width) {
        uint64_t v = 0;
        for (int k = 0; k < width; ++k)
            v = v << 8 | (at + k < bytes.size() ? bytes[at + k] : 0);
        return v;
    };
    uint64_t height = be(14, 4), width = be(18, 4), depth = be(22, 2), mode = be(24, 2);
    if (!height || !width)
        return 0;
    static const float kTable[5][4] = {{648.0f, 0, 0, 0}, {0, 5181.44f, 10342.4f, 20787.2f},
        {0, 15564.8f, 31129.6f, 62259.2f}, {0, 20787.2f, 41574.4f, 0}, {0, 15564.8f, 31129.6f, 0}};
    int row = mode == 0 ? 0 : (mode == 1 || mode == 2 || mode == 7 || mode == 8) ? 1 : mode == 3 ? 2 : mode == 4 ? 3 : mode == 9 ? 4 : -1;
    int column = depth == 1 ? 0 : depth == 8 ? 1 : depth == 16 ? 2 : depth == 32 ? 3 : -1;
    double density = row < 0 || column < 0 ? 0 : kTable[row][column];
    double mx = double(std::max(height, width)), mn = double(std::min(height, width));
    double estimate = density * (mx / 72) * (mx / 72) / (mx / mn);
    uint64_t total = 26, layers = 1;
    for (int section = 0; section < 3; ++section) {
        total += be(total, 4) + 4;
        if (section == 1) {
            uint64_t count = be(total + 8, 2);
            layers = count >= 1 && count <= 100 ? count : 1;
        }
    }
    auto target = static_cast<uint64_t>(std::max(3.0 * double(total), std::min(estimate * double(layers), 2040109465.6)));
    for (int zeros = 0; total < target; total += 4) {
        zeros = be(total, 4) == 0 ? zeros + 1 : 0;
        if (zeros == 13)
            break;
    }
    return total + 512;
}
