#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The first bytes of a candidate sector, copied by the carving loop; a validator reads
// nothing else of the header and takes further bytes from the device itself.
inline constexpr size_t kFileHeaderBytes = 25;
using FileHeader = std::span<const uint8_t, kFileHeaderBytes>;

// What every file-type validator answers. A validator is made for one carving run with the
// device path being carved (its constructor stands for initWithString:) and is used only
// on the carving thread. Sectors are absolute sectors of that device in the run's sector
// size. Failed reads give false or 0; validators never throw.
class FileCheck {
public:
    FileCheck() = default;
    FileCheck(const FileCheck&) = delete;
    FileCheck& operator=(const FileCheck&) = delete;
    virtual ~FileCheck() = default;

    // Whether a file of the format starts at the first byte of sector. Never true for a
    // header whose first byte is below firstByteOfHeader().
    virtual bool isFile(FileHeader header, uint64_t sector) = 0;
    // The length in bytes of the file that starts there, the format's slack included; 0
    // rejects it. Asked only right after isFile answered true for the same sector.
    virtual uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) = 0;
    // The lowest first byte a file of the format can have; the carving loop's order.
    virtual uint32_t firstByteOfHeader() const = 0;
    // The key of the format's folder in the carving loop ("jpg", "png", ...).
    virtual std::string parentKey() = 0;
};
