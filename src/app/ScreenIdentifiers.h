/*
 * Gives each main window screen one shared string constant and lists them all in page order, so
 * code can name a screen or walk the pages.
 */
#pragma once

// The identifiers of the main window's screens, in the order of its stack of pages.
namespace Screens {
inline constexpr const char* MainScreen = "Main Screen";
inline constexpr const char* RecoverFiles = "Recover Files";
inline constexpr const char* RecoverPhotos = "Recover Photos";
inline constexpr const char* RecoverPartitions = "Recover Partitions";
inline constexpr const char* DrivesList = "Drives List";
inline constexpr const char* PTList = "PT list";
inline constexpr const char* PTScanProg = "PT scan prog";
inline constexpr const char* PTScanList = "PT scan list";
inline constexpr const char* TreeScanMode = "Tree scan mode";
inline constexpr const char* Signatures = "Signatures";
inline constexpr const char* RawSlider = "Raw slider";
inline constexpr const char* Progress = "Progress";
inline constexpr const char* Tree = "Tree";

// Position here is the page index: MainScreen is 0 and Tree is 12. A new screen needs its constant
// and an entry at the matching place.
inline constexpr const char* All[] = {MainScreen, RecoverFiles, RecoverPhotos, RecoverPartitions, DrivesList,
    PTList, PTScanProg, PTScanList, TreeScanMode, Signatures, RawSlider, Progress, Tree};
} // namespace Screens
