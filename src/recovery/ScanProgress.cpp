/*
 * Builds a scan step's progress records under string keys and passes them to the controller. The
 * send and timer calls run a closure through ControllerServices and wait for it, while offerBar
 * leaves it to the Volume's hand-over whether a record is written.
 */
#include "ScanProgress.h"

#include "ControllerServices.h"
#include "Volume.h"

#include <chrono>

// The steady clock's zero point is arbitrary, so only differences between two values mean
// anything; changes to the wall clock do not disturb them.
double ScanProgress::now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void ScanProgress::send(Items items)
{
    send(Dict::make(items));
}

void ScanProgress::send(const DictRef& record)
{
    ControllerServices::perform([record](ControllerServices& c) { c.updateProgress(record); }, true);
}

void ScanProgress::setUpTimer()
{
    ControllerServices::perform([](ControllerServices& c) { c.setUpTimer(); }, true);
}

void ScanProgress::invalidateTimer()
{
    ControllerServices::perform([](ControllerServices& c) { c.invalidateTimer(); }, true);
}

void ScanProgress::startBar(const std::string& status, uint64_t max)
{
    send({{"Progress Status", status}, {"Progress Type", Value::integer(1)}, {"BarDoubleValue", Value::integer(0)}});
    send({{"Progress Status", status}, {"BarMaxValue", Value::unsignedInteger(max)},
        {"BarMinValue", Value::integer(0)}});
}

void ScanProgress::offerBar(DMedia& volume, std::string_view status, uint64_t value,
    const RemainingTimeEstimate& estimate, uint64_t done)
{
    // The lambda borrows the arguments by reference, so it must run within this call. Keeping
    // estimate.text inside it spares the work when the offer is declined.
    handOver(volume, [&](Dict& d) {
        d.setObject(std::string(status), "Progress Status");
        d.setObject(Value::unsignedInteger(value), "BarDoubleValue");
        d.setObject(estimate.text(done), "TimeRemaining");
    });
}

void ScanProgress::putCounters(Dict& record, const Volume& volume)
{
    record.setObject(Value::unsignedInteger(volume.folderCount), "Folders");
    record.setObject(Value::unsignedInteger(volume.fileCount), "Files");
    record.setObject(Value::unsignedInteger(volume.entryCount), "Entries Found");
    record.setObject(Value::unsignedInteger(volume.dataSize), "Data");
}
