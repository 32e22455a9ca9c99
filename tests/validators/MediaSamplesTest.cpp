// The real audio and video files of the shared media samples (their data mostly cut out, so
// only their headers are whole): each is found by its own validator and by no other new one.
#include "FixtureFiles.h"
#include "ValidatorRegistry.h"
#include "ValidatorTest.h"

namespace {

const char* const kMediaClasses[] = {"MpgFileCheck", "AmrFileCheck", "RaFileCheck", "RmFileCheck", "AifFileCheck",
    "Mp3FileCheck", "MidFileCheck", "AviFileCheck", "WavFileCheck", "MovFileCheck", "Mp4FileCheck", "M4aFileCheck",
    "M4bFileCheck", "M4vFileCheck", "ThreeGpFileCheck", "ThreeGTwoFileCheck"};

TEST_F(ValidatorTest, MediaSamplesAreFoundByTheirOwnHeaderTestsOnly)
{
    VYN_NEEDS_SHARED_FIXTURES();
    struct {
        const char* member;
        const char* className; // nullptr: none of them
    } samples[] = {
        {"AIFF.aif", "AifFileCheck"},
        {"MP3.mp3", "Mp3FileCheck"},
        {"QuickTime.mov", "MovFileCheck"},
        {"QuickTime.m4a", "M4aFileCheck"},
        {"RIFF.avi", "AviFileCheck"},
        {"RIFF.wav", "WavFileCheck"},
        {"Real.ra", "RaFileCheck"},
        {"Real.rm", "RmFileCheck"},
        // A transport stream, which no validator here takes.
        {"M2TS.mts", nullptr},
    };
    auto first
        = FixtureFiles::unzip("media-samples.zip", std::string("media-samples/") + samples[0].member, dir.path());
    ASSERT_FALSE(first.empty()) << "media-samples.zip did not unpack (Debian package unzip)";
    for (auto& sample : samples) {
        SCOPED_TRACE(sample.member);
        auto file = FixtureFiles::readAll(first.parent_path() / sample.member);
        ASSERT_FALSE(file.empty());
        DiskImage image(0);
        image.put(kFileOffset, file);
        for (const char* className : kMediaClasses) {
            ScanContext context(512);
            auto check = make(className, image, context);
            bool found = check->isFile(image.header(kFileOffset), kFileOffset / 512);
            EXPECT_EQ(found, sample.className && std::string(sample.className) == className) << className;
        }
    }
    EXPECT_TRUE(controller.alerts().empty());
}

} // namespace
