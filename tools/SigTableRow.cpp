/*
 * Folds header bytes into one integer: 0x12, 0x34 gives 0x1234.
 */
#include "SigTableRow.h"

uint64_t SigTableRow::headerValue() const
{
    uint64_t value = 0;
    for (uint8_t byte : header)
        value = (value << 8) | byte;
    return value;
}
