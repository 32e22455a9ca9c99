#include "SizeText.h"

#include "Format.h"

std::string SizeText::of(uint64_t bytes)
{
    float count = static_cast<float>(bytes);
    if (bytes <= 999999)
        return format("%.2f KB", count / 1000.0f);
    if (bytes <= 999999999)
        return format("%.2f MB", count / 1000000.0f);
    return format("%.2f GB", count / 1000000000.0f);
}

std::string SizeText::inTables(uint64_t bytes)
{
    return bytes == 0 ? std::string("0 KB") : of(bytes);
}
