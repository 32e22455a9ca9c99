#pragma once

#include "FileCheck.h"
#include "ReadVolume.h"

class ReadWindow;
struct ScanContext;

// MPEG-1 and MPEG-2 program streams, walked by their pack and packet start codes, and MPEG
// video elementary streams, walked from start code to start code. A file it sizes over
// 10 KB sets the context's bSkipFileSize, so that the carving loop jumps over it.
class MpgFileCheck : public FileCheck {
public:
    MpgFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x00; }
    std::string parentKey() override { return "mpg"; }

    // Whether a stream's start code follows within the first 50 bytes at sector; its offset
    // becomes the context's uBAFrameValue. false when the read fails.
    bool isFileValidated(uint64_t sector);

private:
    uint64_t packStreamLength(ReadWindow& window, uint64_t sector);
    uint64_t sequenceStreamLength(ReadWindow& window);
    // Sets the skip request for a file worth jumping over; gives total.
    uint64_t skippingWhenLong(uint64_t total);

    std::string mountPath;
    ReadVolume readDiskFromMpgFileCheck;
    ScanContext& context_;
    // The candidate starts with a sequence header rather than a pack header; set by isFile.
    bool bHeader0x1B3 = false;
};
