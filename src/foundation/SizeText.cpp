/*
 * The unit is chosen from the exact byte count before rounding, so 999,999 bytes read "1000.00
 * KB", not "1.00 MB".
 */
#include "SizeText.h"

#include "Format.h"

namespace {

template <class Real>
std::string sizeText(uint64_t bytes)
{
    // A float holds 24 significant bits, so counts above 16,777,216 may be rounded here already.
    Real count = static_cast<Real>(bytes);
    if (bytes <= 999999)
        return format("%.2f KB", count / Real(1000));
    if (bytes <= 999999999)
        return format("%.2f MB", count / Real(1000000));
    return format("%.2f GB", count / Real(1000000000));
}

} // namespace

std::string SizeText::of(uint64_t bytes)
{
    return sizeText<float>(bytes);
}

std::string SizeText::inDoublePrecision(uint64_t bytes)
{
    return sizeText<double>(bytes);
}

std::string SizeText::inTables(uint64_t bytes)
{
    return bytes == 0 ? std::string("0 KB") : of(bytes);
}
