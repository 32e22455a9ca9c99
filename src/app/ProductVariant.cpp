/*
 * Four stateless lookups turn one variant number into the fixed strings that differ between the
 * programs. In each, the default branch serves 0 and every number outside 1 to 3, so an unknown
 * variant still gets a usable answer.
 */
#include "ProductVariant.h"

#include "ScreenIdentifiers.h"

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

// Each text holds a single %@, so whoever fills it in passes one argument.
std::string ProductVariant::sessionNameFormat(int part)
{
    switch (part) {
    case 1: return "Vyn mac file recovery session %@";
    case 2: return "Vyn mac photo recovery session %@";
    case 3: return "Vyn mac data recovery session %@";
    default: return "Vyn recovery session %@";
    }
}

std::string ProductVariant::bundleIdentifier(int part)
{
    switch (part) {
    case 1: return "com.vyn-software.file-recovery.files";
    case 2: return "com.vyn-software.file-recovery.photos";
    case 3: return "com.vyn-software.file-recovery.partitions";
    default: return "com.vyn-software.file-recovery";
    }
}
