/*
 * Turns sector requests into byte reads, and failures into the response each caller wants. The
 * reads all end in readSectors, which checks the request, reads through the thread's session or
 * else the backend, and settles the buffer. Scan, preview and save reads get there through
 * readReporting, which logs or alerts by the kind of failure and, for a device no longer listed,
 * quits or closes the preview. Validator and silent reads handle the status themselves.
 */
#include "DeviceReads.h"

#include "AlertRequest.h"
#include "ControllerServices.h"
#include "DeviceBackend.h"
#include "DeviceReadSession.h"
#include "Format.h"
#include "LogText.h"
#include "SystemLog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

void alertAndWait(ArrayRef request)
{
    ControllerServices::perform([request](ControllerServices& c) { c.runAlertPanel(request); }, true);
}

bool listedIn(const ArrayRef& records, const std::string& path)
{
    if (!records)
        return false;
    // Items that are not dictionaries are passed over; the path must match exactly.
    for (const Value& v : records->items())
        if (auto record = v.dict(); record && record->stringForKey("Path") == path)
            return true;
    return false;
}

} // namespace

bool DeviceReads::isValidSectorSize(uint64_t bytesPerSector)
{
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 1536 & 1535
    // leaves 1024.
    return bytesPerSector >= 512 && bytesPerSector <= 65536 && (bytesPerSector & (bytesPerSector - 1)) == 0;
}

DeviceReads::Status DeviceReads::readSectors(const Request& r, int& error)
{
    error = 0;
    if (r.bytesRead)
        *r.bytesRead = 0;
    if (r.count == 0)
        return Status::Ok;
    // Dividing avoids the overflow a product could have, and the sector size is tested first so
    // that it is not zero here. A 1024-byte buffer takes at most two 512-byte sectors. A refused
    // request leaves the buffer as it was.
    if (!isValidSectorSize(r.bytesPerSector) || r.count > r.buffer.size() / r.bytesPerSector
        || r.sector > UINT64_MAX / r.bytesPerSector) {
        error = EINVAL;
        return Status::BadRequest;
    }
    auto into = r.buffer.first(r.count * r.bytesPerSector);
    const uint64_t offset = r.sector * r.bytesPerSector;
    const DeviceReadSession* session = DeviceReadSession::serving(r.path);
    DeviceReadOutcome out = session ? session->read(offset, into) : DeviceBackend::current().read(r.path, offset, into);
    if (!out.ok) {
        std::memset(into.data(), 0, into.size());
        // A failure that carries no errno still reports a nonzero error.
        error = out.error ? out.error : EIO;
        return out.opened ? Status::ReadFailed : Status::OpenFailed;
    }
    if (r.bytesRead)
        *r.bytesRead = std::min<uint64_t>(out.bytesRead, into.size());
    // A 4096-byte request that gets 1536 bytes has its last 2560 cleared.
    if (out.bytesRead < into.size())
        std::memset(into.data() + out.bytesRead, 0, into.size() - out.bytesRead);
    return Status::Ok;
}

bool DeviceReads::isDeviceListed(const std::string& path)
{
    ControllerServices* controller = appController;
    // Without a controller no device counts as listed, so readReporting treats a failed read as a
    // lost device.
    if (!controller)
        return false;
    return listedIn(controller->driveDictArray(), path) || listedIn(controller->volumeDictArray(), path);
}

bool DeviceReads::readReporting(const Request& r, uint64_t sizeInSect, Follow follow)
{
    int error = 0;
    Status status = readSectors(r, error);
    if (status == Status::Ok)
        return true;
    // The alerts and the list test use this name; the logs use the opened path.
    const std::string& shown = r.shownPath ? *r.shownPath : r.path;
    if (status == Status::BadRequest) {
        SystemLog::log(format("Refused a read of %@ sectors of %@ bytes at sector %@ of %@", r.count,
            r.bytesPerSector, r.sector, LogText::escaped(r.path)));
        return false;
    }
    // Only a scan stops here on a failed open; preview and save reads go on to the log and the
    // list test.
    if (status == Status::OpenFailed && follow == Follow::Quit) {
        alertAndWait(AlertRequest::make("! Could not open drive", "A valid fileDesc could not be obtained for drive: %@",
            {"OK"}, {shown}));
        return false;
    }
    SystemLog::log(format("Unable to read from the drive %@ error: %d", LogText::escaped(r.path), error));
    SystemLog::log(format("Further info, sectorNum: %@, size: %d, sizeInSect: %@", r.sector, r.count, sizeInSect));
    if (isDeviceListed(shown))
        return false;
    if (follow == Follow::Quit) {
        alertAndWait(AlertRequest::make("! Error",
            "The Drive or Volume being read is no longer available. The Program will quit now.", {"Quit"}));
        ControllerServices::perform([](ControllerServices& c) { c.terminateApp(); }, true);
    } else {
        alertAndWait(AlertRequest::make(
            follow == Follow::ClosePreviewForPreview ? "! Can not show preview" : "! Can not save files",
            "The Drive or Volume being read is no longer available.", {"OK"}));
        ControllerServices::perform([](ControllerServices& c) { c.previewClose(); }, true);
    }
    return false;
}

bool DeviceReads::scanRead(const Request& r, uint64_t sizeInSect)
{
    return readReporting(r, sizeInSect, Follow::Quit);
}

bool DeviceReads::previewRead(const Request& r, uint64_t sizeInSect)
{
    return readReporting(r, sizeInSect, Follow::ClosePreviewForPreview);
}

bool DeviceReads::saveRead(const Request& r, uint64_t sizeInSect)
{
    return readReporting(r, sizeInSect, Follow::ClosePreviewForSave);
}

bool DeviceReads::validatorRead(const Request& r)
{
    int error = 0;
    if (readSectors(r, error) == Status::Ok)
        return true;
    alertAndWait(AlertRequest::make("!Error", "Drive cannot open or not found, error: %@", {"OK"},
        {Value::integer(error)}));
    return false;
}

bool DeviceReads::silentRead(const Request& r)
{
    int error = 0;
    return readSectors(r, error) == Status::Ok;
}
