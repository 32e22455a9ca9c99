#pragma once

#include "FileCheck.h"
#include "ReadVolume.h"

class ReadWindow;
struct ScanContext;

// MPEG audio, with or without a leading ID3v2 tag: walks the frames by their headers. A
// file it sizes as worth it (over 10 KB in most cases) sets the context's bSkipFileSize,
// so that the carving loop jumps over it.
class Mp3FileCheck : public FileCheck {
public:
    Mp3FileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x49; }
    std::string parentKey() override { return "mp3"; }

    // The numberOfBits bits of value that run from bit startBit downwards (bit 31 is the most
    // significant); 0 for no bits or bits outside the value.
    static uint32_t bitCheck(uint32_t value, int startBit, int numberOfBits);
    // The 28-bit number of a big-endian "synchsafe" integer, seven bits a byte (an ID3v2
    // tag's size).
    static uint32_t synchsafe(uint32_t value);

private:
    uint64_t untaggedLength(ReadWindow& window);
    uint64_t taggedLength(ReadWindow& window);
    // Sets the skip request when n is at least least, and gives n then, else 0.
    uint64_t skipWhenAtLeast(uint64_t n, uint64_t least);

    std::string mountPath;
    ReadVolume readDiskFromMp3FileCheck;
    ScanContext& context_;
    // The candidate begins with an ID3v2 tag; set by isFile.
    bool bId3File = false;
};
