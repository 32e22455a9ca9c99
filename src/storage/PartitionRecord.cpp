/*
 * Joins what the caller knows of one partition with the disk's path, model, serial and revision as
 * they stand at the call, under a fixed content.
 */
#include "PartitionRecord.h"

#include "DMedia.h"

DictRef PartitionRecord::make(const DMedia& disk, uint64_t start, uint64_t sizeInSectors, const std::string& name,
    int scanType)
{
    return Dict::make({{"Volume Start", Value::unsignedInteger(start)},
        {"Volume Size In Sectors", Value::unsignedInteger(sizeInSectors)}, {"Volume Name", name},
        {"Volume Scan Type", Value::integer(scanType)}, {"Path", disk.path}, {"Model", disk.model},
        {"Serial", disk.serial}, {"Revision", disk.revision}, {"Content", "Apple_HFS"}});
}
