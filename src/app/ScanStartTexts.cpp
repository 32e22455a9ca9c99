/*
 * Computes the numbers and texts of the scan setup and status displays, without keeping any state
 * between calls. A sector count becomes bytes in areaBytes, sliderBytes takes a percentage of
 * them, and sliderStatus and areaSize turn the results into labels through SizeText.
 */
#include "ScanStartTexts.h"

#include "Format.h"
#include "SizeText.h"

#include <cmath>
#include <ctime>

uint64_t ScanStartTexts::areaBytes(uint64_t sizeInSect, uint32_t bytesInSector)
{
    return sizeInSect * bytesInSector;
}

std::string ScanStartTexts::areaSize(uint64_t areaBytes)
{
    return SizeText::inTables(areaBytes);
}

uint64_t ScanStartTexts::sliderBytes(uint64_t areaBytes, float percent)
{
    const float bytes = static_cast<float>(areaBytes) * percent / 100.0f;
    // Outside what a 64-bit count holds the conversion would be undefined.
    if (!(bytes > 0.0f))
        return 0;
    // The constant is 2^64, which a float holds exactly; UINT64_MAX itself would round up to it.
    if (bytes >= 18446744073709551616.0f)
        return UINT64_MAX;
    return static_cast<uint64_t>(bytes);
}

std::string ScanStartTexts::sliderStatus(uint64_t areaBytes, float percent)
{
    // The percentage shown is truncated but the size uses the full value: 25.9 shows "25%" beside
    // the size at 25.9 percent.
    return format("%i%@ %@", static_cast<int>(percent), "%", SizeText::inTables(sliderBytes(areaBytes, percent)));
}

std::string ScanStartTexts::nameOfScanned(const std::string& volumeName, const DictRef& record)
{
    if (!volumeName.empty())
        return volumeName;
    if (!record || !record->contains("WhetherDiskDict"))
        return {};
    return format("%@ %@ %@", record->stringForKey("device model", "-"), record->stringForKey("device serial", "-"),
        record->stringForKey("device revision", "-"));
}

std::string ScanStartTexts::mainScanStatus(int scanMode, const std::string& name, const std::string& previous)
{
    switch (scanMode) {
    case 0:
    case 1:
        return format("Searching for deleted files from %@", name);
    case 2:
    case 3:
        return format("Searching for music, video and photos from %@", name);
    case 4:
    case 5:
        return format("Creating tree from %@", name);
    default:
        return previous;
    }
}

std::string ScanStartTexts::startTime(double seconds)
{
    // NaN or an infinity cannot be converted to time_t, so either shows as the epoch in local
    // time.
    const std::time_t t = std::isfinite(seconds) ? static_cast<std::time_t>(seconds) : 0;
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}
