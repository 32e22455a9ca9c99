/*
 * Inserts and removes by index: an index past the end appends on insertion and is ignored on
 * removal.
 */
#include "Array.h"

void Array::insertObject(Value v, size_t at)
{
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(std::min(at, items_.size())), std::move(v));
}

void Array::removeObjectAtIndex(size_t i)
{
    if (i < items_.size())
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
}
