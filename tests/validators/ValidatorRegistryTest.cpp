#include "CameraTiffFiles.h"
#include "InMemoryDevice.h"
#include "MediaFiles.h"
#include "RawCameraFiles.h"
#include "ScanContext.h"
#include "StillImageFiles.h"
#include "ValidatorRegistry.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct Row {
    const char* className;
    uint32_t firstByteOfHeader;
    const char* parentKey;
};

// The carving loop's order.
const Row kOrder[] = {
    {"MpgFileCheck", 0x00, "mpg"},
    {"MrwFileCheck", 0x00, "mrw"},
    {"AmrFileCheck", 0x23, "amr"},
    {"RaFileCheck", 0x2E, "ra"},
    {"RmFileCheck", 0x2E, "rm"},
    {"PsdFileCheck", 0x38, "psd"},
    {"BmpFileCheck", 0x42, "bmp"},
    {"RafFileCheck", 0x46, "raf"},
    {"X3fFileCheck", 0x46, "x3f"},
    {"AifFileCheck", 0x46, "aif"},
    {"GifFileCheck", 0x47, "gif"},
    {"Mp3FileCheck", 0x49, "mp3"},
    {"ArwFileCheck", 0x49, "arw"},
    {"Sr2FileCheck", 0x49, "sr2"},
    {"KdcFileCheck", 0x49, "kdc"},
    {"K25FileCheck", 0x49, "k25"},
    {"DcrFileCheck", 0x49, "dcr"},
    {"PefFileCheck", 0x49, "pef"},
    {"DngFileCheck", 0x49, "dng"},
    {"Cr2FileCheck", 0x49, "cr2"},
    {"NefFileCheck", 0x49, "nef"},
    {"TiffFileCheck", 0x49, "tiff"},
    {"OrfFileCheck", 0x49, "orf"},
    {"RawPanasonicFileCheck", 0x49, "raw"},
    {"LeicaFileCheck", 0x49, "lei"},
    {"ThreefrFileCheck", 0x49, "3fr"},
    {"CrwFileCheck", 0x49, "crw"},
    {"MidFileCheck", 0x4D, "mid"},
    {"AviFileCheck", 0x52, "avi"},
    {"WavFileCheck", 0x52, "wav"},
    {"PngFileCheck", 0x89, "png"},
    {"JpgFileCheck", 0xFF, "jpg"},
    {"MovFileCheck", 0x00, "mov"},
    {"Mp4FileCheck", 0x00, "mp4"},
    {"M4aFileCheck", 0x00, "m4a"},
    {"M4bFileCheck", 0x00, "m4b"},
    {"M4vFileCheck", 0x00, "m4v"},
    {"ThreeGpFileCheck", 0x00, "3gp"},
    {"ThreeGTwoFileCheck", 0x00, "3g2"},
};

// A header each built validator accepts.
const std::map<std::string, std::vector<uint8_t>> kAccepted = {
    {"BmpFileCheck", StillImageFiles::bmp(2, 2)},
    {"GifFileCheck", StillImageFiles::gif(4)},
    {"JpgFileCheck", StillImageFiles::jpeg(4)},
    {"PngFileCheck", StillImageFiles::png(4)},
    {"PsdFileCheck", StillImageFiles::psd(2, 2)},
    {"MpgFileCheck", MediaFiles::mpegProgram(2, 100)},
    {"AmrFileCheck", MediaFiles::amr(2, false)},
    {"RaFileCheck", MediaFiles::realAudio(100)},
    {"RmFileCheck", MediaFiles::realMedia(100)},
    {"AifFileCheck", MediaFiles::aiff({{"COMM", 18}, {"SSND", 100}})},
    {"Mp3FileCheck", MediaFiles::mp3(2)},
    {"MidFileCheck", MediaFiles::standardMidi({100})},
    {"AviFileCheck", MediaFiles::riff("AVI ", 10240)},
    {"WavFileCheck", MediaFiles::riff("WAVE", 4096)},
    {"MovFileCheck", MediaFiles::isoMedia("qt  ", 100)},
    {"Mp4FileCheck", MediaFiles::isoMedia("isom", 100)},
    {"M4aFileCheck", MediaFiles::isoMedia("M4A ", 100)},
    {"M4bFileCheck", MediaFiles::isoMedia("M4B ", 100)},
    {"M4vFileCheck", MediaFiles::isoMedia("M4V ", 100)},
    {"ThreeGpFileCheck", MediaFiles::isoMedia("3gp4", 100)},
    {"ThreeGTwoFileCheck", MediaFiles::isoMedia("3g2a", 100)},
    {"TiffFileCheck", CameraTiffFiles::plain(true, {100})},
    {"ArwFileCheck", RawCameraFiles::arw().bytes},
    {"Sr2FileCheck", RawCameraFiles::sr2().bytes},
    {"KdcFileCheck", RawCameraFiles::kdc(true).bytes},
    {"K25FileCheck", RawCameraFiles::k25(true).bytes},
    {"DcrFileCheck", RawCameraFiles::dcr().bytes},
    {"PefFileCheck", RawCameraFiles::pef().bytes},
    {"DngFileCheck", RawCameraFiles::dng("Vyn", "Vyn DNG").bytes},
    {"CrwFileCheck", RawCameraFiles::crw(true, 256).bytes},
    {"RafFileCheck", RawCameraFiles::raf().bytes},
    {"MrwFileCheck", RawCameraFiles::mrw(4, 4, 'Y').bytes},
    {"X3fFileCheck", RawCameraFiles::x3f().bytes},
    {"Cr2FileCheck", RawCameraFiles::cr2(true).bytes},
    {"NefFileCheck", RawCameraFiles::nef(true).bytes},
    {"OrfFileCheck", RawCameraFiles::orf(true, "RO", false).bytes},
    {"RawPanasonicFileCheck", RawCameraFiles::rw2(true).bytes},
    {"LeicaFileCheck", RawCameraFiles::rw2(true, "LEICA").bytes},
    {"ThreefrFileCheck", RawCameraFiles::threefr(true).bytes},
};

TEST(ValidatorRegistryTest, ListsAllThirtyNineClassesInTheCarvingOrder)
{
    auto entries = ValidatorRegistry::entries();
    ASSERT_EQ(entries.size(), std::size(kOrder));
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(kOrder[i].className);
        EXPECT_EQ(entries[i].className, kOrder[i].className);
        EXPECT_EQ(entries[i].firstByteOfHeader, kOrder[i].firstByteOfHeader);
        EXPECT_EQ(entries[i].parentKey, kOrder[i].parentKey);
        EXPECT_EQ(ValidatorRegistry::find(kOrder[i].className), &entries[i]);
    }
    EXPECT_EQ(ValidatorRegistry::find("TgaFileCheck"), nullptr);
}

TEST(ValidatorRegistryTest, BuiltValidatorsAnswerTheirRowAndRefuseLowerFirstBytes)
{
    ScanContext context(512);
    // Header tests that read further bytes find the accepted file on the device.
    InMemoryDevice device;
    std::vector<std::string> built;
    for (const auto& entry : ValidatorRegistry::entries()) {
        if (!entry.make)
            continue;
        std::string name(entry.className);
        built.push_back(name);
        SCOPED_TRACE(name);
        ASSERT_TRUE(kAccepted.count(name));
        device.add("/dev/vyn-accepted", kAccepted.at(name));
        auto check = entry.make("/dev/vyn-accepted", context);
        EXPECT_EQ(check->firstByteOfHeader(), entry.firstByteOfHeader);
        EXPECT_EQ(check->parentKey(), entry.parentKey);
        std::array<uint8_t, 25> header{};
        std::copy_n(kAccepted.at(name).begin(), header.size(), header.begin());
        EXPECT_TRUE(check->isFile(header, 0));
        for (uint32_t first = 0; first < entry.firstByteOfHeader; ++first) {
            header[0] = uint8_t(first);
            EXPECT_FALSE(check->isFile(header, 0)) << first;
        }
    }
    EXPECT_EQ(built.size(), kAccepted.size());
}

} // namespace
