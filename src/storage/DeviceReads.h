#pragma once

#include <cstdint>
#include <span>
#include <string>

// Every byte taken from a disk passes through here. Each read opens the path read-only,
// reads whole sectors into the start of the caller's buffer and closes again, unless the
// calling thread holds a DeviceReadSession of the path: then it reads through the
// session's descriptor. The kinds of read differ only in what they tell the user when a
// read fails, and a session changes none of that.
//
// Common rules: the byte count is formed in 64 bits and must fit the buffer and the sector
// size must be a power of two from 512 to 65536, else the read fails without touching the
// device. A short read (the end of the device) succeeds and zero-fills the rest of the
// requested bytes; a failed read zero-fills them all, so no stale bytes pass for new data.
// A count of 0 succeeds and leaves the buffer untouched.
class DeviceReads {
public:
    struct Request {
        const std::string& path;
        uint64_t sector;
        uint64_t count;
        uint32_t bytesPerSector;
        std::span<uint8_t> buffer;
        // The name the alerts show and the device-gone test looks for, when it is not the
        // opened path (a DMedia opens its C copy of the path).
        const std::string* shownPath = nullptr;
        // Receives the bytes the device gave, fewer than asked only at its end.
        uint64_t* bytesRead = nullptr;
    };

    // A power of two from 512 to 65536: the only sector sizes any read accepts.
    static bool isValidSectorSize(uint64_t bytesPerSector);

    // A scan read (DMedia::readSector): an open failure alerts "! Could not open drive"; a
    // failed read of a listed device is only logged; of an unlisted one, alerts and quits.
    static bool scanRead(const Request& r, uint64_t sizeInSect);
    // Preview and save reads: like a scan read, but an unlisted device closes the preview.
    static bool previewRead(const Request& r, uint64_t sizeInSect);
    static bool saveRead(const Request& r, uint64_t sizeInSect);
    // A validator's read (ReadVolume): every failure alerts "!Error" with the error number.
    static bool validatorRead(const Request& r);
    // The controller's read: reports nothing.
    static bool silentRead(const Request& r);

    // The device-gone test: is path the "Path" of a drive or volume record of the drive list?
    static bool isDeviceListed(const std::string& path);

    enum class Status { Ok, BadRequest, OpenFailed, ReadFailed };
    // The plain read all of the above share; error receives the errno of a failure.
    static Status readSectors(const Request& r, int& error);

private:
    enum class Follow { Quit, ClosePreviewForPreview, ClosePreviewForSave };
    static bool readReporting(const Request& r, uint64_t sizeInSect, Follow follow);
};
