#include "ProductVariant.h"

#include "ScreenIdentifiers.h"

#ifndef VYN_USING_WHICH_PART
#define VYN_USING_WHICH_PART 0
#endif
static_assert(VYN_USING_WHICH_PART >= 0 && VYN_USING_WHICH_PART <= 3, "usingWhichPart is 0 to 3");

int ProductVariant::usingWhichPart()
{
    return VYN_USING_WHICH_PART;
}

std::string ProductVariant::sessionExtension(int part)
{
    switch (part) {
    case 1: return "kvdb";
    case 2: return "kvdm";
    case 3: return "kvdp";
    default: return "kvd";
    }
}

std::string ProductVariant::startScreen(int part)
{
    switch (part) {
    case 1: return Screens::RecoverFiles;
    case 2: return Screens::RecoverPhotos;
    case 3: return Screens::RecoverPartitions;
    default: return Screens::MainScreen;
    }
}
