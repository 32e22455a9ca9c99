/*
 * Searches the entered offsets one by one, which suits short chains.
 */
#include "TiffChain.h"

#include <algorithm>

bool TiffChain::enter(uint64_t offset)
{
    if (std::find(entered_.begin(), entered_.end(), offset) != entered_.end())
        return false;
    entered_.push_back(offset);
    return true;
}
