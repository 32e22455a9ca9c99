#pragma once

#include "FileCheck.h"
#include "ReadVolume.h"

struct ScanContext;

// Standard MIDI files, sized by their tracks, and RIFF MIDI, sized by the RIFF header.
class MidFileCheck : public FileCheck {
public:
    MidFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x4D; }
    std::string parentKey() override { return "mid"; }

private:
    std::string mountPath;
    ReadVolume readDiskFromMidFileCheck;
    ScanContext& context_;
    // The candidate is RIFF MIDI; set by isFile.
    bool bRiffMidiFile = false;
};
