#include "ValidatorRegistry.h"

#include "BmpFileCheck.h"
#include "GifFileCheck.h"
#include "JpgFileCheck.h"
#include "PngFileCheck.h"
#include "PsdFileCheck.h"
#include "TiffFileCheck.h"

#include <algorithm>
#include <array>

namespace {

template <class Check>
std::unique_ptr<FileCheck> make(const std::string& mountPath, ScanContext& context)
{
    return std::make_unique<Check>(mountPath, context);
}

std::unique_ptr<FileCheck> makeBmp(const std::string&, ScanContext&)
{
    return std::make_unique<BmpFileCheck>();
}

constexpr ValidatorRegistry::Maker kNotBuilt = nullptr;

const std::array<ValidatorRegistry::Entry, 39> kEntries = {{
    {"MpgFileCheck", 0x00, "mpg", kNotBuilt},
    {"MrwFileCheck", 0x00, "mrw", kNotBuilt},
    {"AmrFileCheck", 0x23, "amr", kNotBuilt},
    {"RaFileCheck", 0x2E, "ra", kNotBuilt},
    {"RmFileCheck", 0x2E, "rm", kNotBuilt},
    {"PsdFileCheck", 0x38, "psd", make<PsdFileCheck>},
    {"BmpFileCheck", 0x42, "bmp", makeBmp},
    {"RafFileCheck", 0x46, "raf", kNotBuilt},
    {"X3fFileCheck", 0x46, "x3f", kNotBuilt},
    {"AifFileCheck", 0x46, "aif", kNotBuilt},
    {"GifFileCheck", 0x47, "gif", make<GifFileCheck>},
    {"Mp3FileCheck", 0x49, "mp3", kNotBuilt},
    {"ArwFileCheck", 0x49, "arw", kNotBuilt},
    {"Sr2FileCheck", 0x49, "sr2", kNotBuilt},
    {"KdcFileCheck", 0x49, "kdc", kNotBuilt},
    {"K25FileCheck", 0x49, "k25", kNotBuilt},
    {"DcrFileCheck", 0x49, "dcr", kNotBuilt},
    {"PefFileCheck", 0x49, "pef", kNotBuilt},
    {"DngFileCheck", 0x49, "dng", kNotBuilt},
    {"Cr2FileCheck", 0x49, "cr2", kNotBuilt},
    {"NefFileCheck", 0x49, "nef", kNotBuilt},
    {"TiffFileCheck", 0x49, "tiff", make<TiffFileCheck>},
    {"OrfFileCheck", 0x49, "orf", kNotBuilt},
    {"RawPanasonicFileCheck", 0x49, "raw", kNotBuilt},
    {"LeicaFileCheck", 0x49, "lei", kNotBuilt},
    {"ThreefrFileCheck", 0x49, "3fr", kNotBuilt},
    {"CrwFileCheck", 0x49, "crw", kNotBuilt},
    {"MidFileCheck", 0x4D, "mid", kNotBuilt},
    {"AviFileCheck", 0x52, "avi", kNotBuilt},
    {"WavFileCheck", 0x52, "wav", kNotBuilt},
    {"PngFileCheck", 0x89, "png", make<PngFileCheck>},
    {"JpgFileCheck", 0xFF, "jpg", make<JpgFileCheck>},
    {"MovFileCheck", 0x00, "mov", kNotBuilt},
    {"Mp4FileCheck", 0x00, "mp4", kNotBuilt},
    {"M4aFileCheck", 0x00, "m4a", kNotBuilt},
    {"M4bFileCheck", 0x00, "m4b", kNotBuilt},
    {"M4vFileCheck", 0x00, "m4v", kNotBuilt},
    {"ThreeGpFileCheck", 0x00, "3gp", kNotBuilt},
    {"ThreeGTwoFileCheck", 0x00, "3g2", kNotBuilt},
}};

} // namespace

std::span<const ValidatorRegistry::Entry> ValidatorRegistry::entries()
{
    return kEntries;
}

const ValidatorRegistry::Entry* ValidatorRegistry::find(std::string_view className)
{
    auto it = std::find_if(kEntries.begin(), kEntries.end(), [&](const Entry& e) { return e.className == className; });
    return it == kEntries.end() ? nullptr : &*it;
}
