/*
 * Answers whether a device sector is taken and records new ones; each lookup or insertion first
 * brings the hash set in line with the caller's list.
 */
#include "DoneSectorSet.h"

#include "Array.h"

void DoneSectorSet::follow(const ArrayRef& list)
{
    if (list.get() == list_ && (!list || list->count() == known_))
        return;
    list_ = list.get();
    sectors_.clear();
    known_ = 0;
    if (!list)
        return;
    for (const Value& v : list->items())
        if (v.isNumber())
            sectors_.insert(v.number().uint64Value());
    // Counts the whole list, skipped values and duplicates included, so an unchanged list keeps
    // matching.
    known_ = list->count();
}

bool DoneSectorSet::contains(const ArrayRef& list, uint64_t deviceSector)
{
    follow(list);
    return sectors_.contains(deviceSector);
}

void DoneSectorSet::add(const ArrayRef& list, uint64_t deviceSector)
{
    follow(list);
    if (!sectors_.insert(deviceSector).second)
        return;
    if (list) {
        list->addObject(Value::unsignedInteger(deviceSector));
        known_ = list->count();
    }
}
