#pragma once

#include "Array.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The recovery-session file (docs/formats/recovery-session.md): a 1024-byte header, the
// framed Volume archive, the scan's modes and lists, the disk's first five sectors and the
// saved tree as tree records. RecoverySessionWriter writes it, RecoverySessionReader reads it.
class RecoverySessionFile {
public:
    static constexpr size_t kHeaderSize = 1024;
    static constexpr std::string_view kIncomplete = "UnComple";
    static constexpr std::string_view kComplete = "Complete";
    static constexpr std::string_view kVersion = "Vyn Vivariri Divariro Recovery Session Version 1.0.1";
    // Sectors 0 to 4 of the disk, to find it again.
    static constexpr uint32_t kFirstSectors = 5;
    // Folders nested deeper than this are not stored, and a file that nests deeper is refused:
    // no scan of a real disk comes near, and a folder's path grows with its depth.
    static constexpr uint32_t kMaxTreeDepth = 1024;

    // What a session holds besides its Volume and its tree: the modes of the scan (-1 for
    // none), the chosen disk's partition lists, and its first five sectors when stored.
    struct ScanState {
        int scanMode = -1;
        int rawSearchMode = -1;
        int isPTListOrPTScanListChosen = -1;
        ArrayRef partitionListDictArray;
        ArrayRef partitionScanListDictArray;
        std::optional<std::vector<uint8_t>> first5Sectors;
    };
    // Whether the lists are stored, by the modes.
    static bool storesPartitionList(int rawSearchMode, int isPTListOrPTScanListChosen);
    static bool storesFoundVolumeList(int rawSearchMode, int isPTListOrPTScanListChosen);

    // The header of a file being written (the archive of "UnComple") or finished (the
    // archives of "Complete" and of the version text), zero-filled to kHeaderSize.
    static std::vector<uint8_t> header(bool complete);

    enum class HeaderState { Complete, Incomplete, OtherVersion, Damaged };
    struct HeaderCheck {
        HeaderState state = HeaderState::Damaged;
        std::string version; // OtherVersion: the text found
    };
    // The two archives at the start of the header; anything but the string "Complete" first
    // is Incomplete, anything but a string second is Damaged.
    static HeaderCheck checkHeader(const uint8_t* bytes, size_t length);
    // The header of an open file.
    static HeaderCheck checkHeader(int fd);

    // Opens a session file for reading: read-only, close-on-exec, not following a symbolic
    // link in the last place, and kept only when fstat shows a regular file. The descriptor,
    // or -1 with errno's text in error.
    static int openForReading(const std::string& path, std::string& error);
};
