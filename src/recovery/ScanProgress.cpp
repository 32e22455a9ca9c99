#include "ScanProgress.h"

#include "ControllerServices.h"
#include "Volume.h"

#include <chrono>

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

void ScanProgress::putCounters(Dict& record, const Volume& volume)
{
    record.setObject(Value::unsignedInteger(volume.folderCount), "Folders");
    record.setObject(Value::unsignedInteger(volume.fileCount), "Files");
    record.setObject(Value::unsignedInteger(volume.entryCount), "Entries Found");
    record.setObject(Value::unsignedInteger(volume.dataSize), "Data");
}
