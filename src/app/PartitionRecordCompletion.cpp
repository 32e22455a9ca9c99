#include "PartitionRecordCompletion.h"

void PartitionRecordCompletion::complete(Dict& record, const Dict& disk)
{
    uint32_t blockSize = static_cast<uint32_t>(disk.int64ForKey("Preferred Block Size"));
    record.setObject(Value::integer(blockSize), "Preferred Block Size");
    record.setObject(Value::unsignedInteger(record.uint64ForKey("Volume Size In Sectors") * blockSize), "Size");
    record.setObject(disk.objectForKey("IOBundleResourceFile"), "IOBundleResourceFile");
    record.setObject(disk.objectForKey("bundle path"), "bundle path");
}
