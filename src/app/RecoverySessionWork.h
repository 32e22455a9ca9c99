#pragma once

#include "Array.h"
#include "NewDirStore.h"
#include "RecoverySessionFile.h"
#include "RecoverySessionWriter.h"
#include "SessionDiskCheck.h"
#include "TreeReaders.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class NewDirViewHelper;
class Volume;

// The worker threads' share of saving and opening a recovery session: everything but the
// interface, which the controller changes on the main thread before a worker starts and once
// it has ended. Worker threads; they touch no widget and wait for nothing.
class RecoverySessionWork {
public:
    struct Save {
        std::string path;
        std::shared_ptr<Volume> volume;
        RecoverySessionFile::ScanState state; // first5Sectors are read here
        // A mounted volume's sectors 0 to 4 are those of the disk that holds it.
        std::string parentDrivePath;
        NewDir* dataRoot = nullptr;
        NewDir* shownRoot = nullptr; // the arrangement on screen
        // The data tree is brought back to its own state first, which changes the tree: the
        // outline has let go of it, and the worker waits for every reader to end.
        bool returnTree = false;
        TreeReaders readers;
        TreeReaders::Reader reader; // while the tree is only read
        std::optional<RecoverySessionWriter::Owner> owner;
        std::function<void(uint64_t records)> progress; // at most ten times a second
    };
    // saveScanInfo: reads the disk's first sectors, writes the file, and gives the shown
    // arrangement its parents back when the data tree had to be returned.
    static RecoverySessionWriter::Result saveScanInfo(Save& job);
    // Sectors 0 to 4 of the disk that holds what the volume scanned; none when they cannot be
    // read (the disk has gone): the session is then stored without them.
    static std::optional<std::vector<uint8_t>> firstSectorsOf(const Volume& volume, const std::string& parentDrivePath);

    struct Open {
        int fd = -1; // closed by openScanInfo
        ArrayRef driveDictArray;
        ArrayRef volumeDictArray;
        std::function<void(double maxValue)> started;
        std::function<void(uint64_t records)> progress; // at most ten times a second
        std::function<void()> installing;
    };
    struct Opened {
        std::string error; // the file was refused
        std::shared_ptr<Volume> volume; // as unarchived
        RecoverySessionFile::ScanState state;
        uint8_t rootSelected = 0;
        SessionDiskCheck::Result presence;
        NewDirStore::OwnedTree root; // the rebuilt tree
        std::unique_ptr<NewDirViewHelper> items; // its view items; they go before the tree
        Opened();
        ~Opened();
        Opened(Opened&&) noexcept;
        Opened& operator=(Opened&&) noexcept;
    };
    // openScanInfo: reads the session, rebuilds its tree with view items and checks whether
    // its disk or volume is present.
    static Opened openScanInfo(Open& job);
};
