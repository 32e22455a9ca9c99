#pragma once

#include "CancelScanning.h"
#include "CheckerList.h"
#include "DevicePolicy.h"
#include "DiskImage.h"
#include "FileCheck.h"
#include "LogCapture.h"
#include "RecordingController.h"
#include "ScanContext.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

// A validator test: disk images are written into a temporary folder and read through the
// real device reads, alerts go to a recording controller and log lines are captured.
class ValidatorTest : public ::testing::Test {
public:
    // Where the single-file helpers put the file: sector 64 of 512 bytes, 8 of 4096.
    static constexpr uint64_t kFileOffset = 32768;

protected:
    ValidatorTest();
    ~ValidatorTest() override;

    // Writes image and makes the registry's validator of className for a run over it.
    std::unique_ptr<FileCheck> make(const std::string& className, const DiskImage& image, ScanContext& context);
    // Asks about the file at byte offset of image as the carving loop does: nullopt when
    // the header test says no, else the length. One run per call.
    std::optional<uint64_t> carve(
        const std::string& className, const DiskImage& image, uint64_t offset, uint32_t bytesPerSector = 512);
    // The same in a run of the given context, which then holds what the validator left in it.
    std::optional<uint64_t> carve(
        const std::string& className, const DiskImage& image, uint64_t offset, ScanContext& context);
    // The same for one file at kFileOffset of an image that ends with it.
    std::optional<uint64_t> carveFile(
        const std::string& className, const std::vector<uint8_t>& file, uint32_t bytesPerSector = 512);
    // What the carving loop files for the file at byte offset when className is its only
    // validator: the length (0: nothing) and the preview it hands on.
    struct Filed {
        uint64_t length = 0;
        std::optional<CheckerList::Preview> preview;
    };
    Filed filedBy(const std::string& className, const DiskImage& image, uint64_t offset, uint32_t bytesPerSector = 512);
    // Asks check about the file at byte offset with an image already made.
    static std::optional<uint64_t> ask(FileCheck& check, const DiskImage& image, uint64_t offset, uint32_t bytesPerSector);

    TempDir dir;
    RecordingController controller;
    LogCapture log;
    std::string imagePath;
};

// The PSD length rule computed over the image's bytes in memory, for files whose length
// depends on their data (tool-made ones).
uint64_t psdLengthByRule(const DiskImage& image, uint64_t offset);
