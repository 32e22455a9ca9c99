#pragma once

class Volume;

// The FAT scan of a FAT12, FAT16 or FAT32 volume: its boot sector checked, then the tree of
// its directories walked below the Volume's Root (FatDirectoryWalk). Scan thread; the
// Volume's operations of the same names forward here.
class FatFileSystemRecovery {
public:
    explicit FatFileSystemRecovery(Volume& volume) : v_(volume) {}

    // The boot sector of the volume's FAT type (volumeContent) and the media descriptor at
    // the start of the first or the second FAT. When they pass, the Volume's fatGeometry and
    // its FAT fields are set from them; otherwise fatGeometry is cleared.
    bool checkFATFileSystemHealthy();
    // The check, then the walk from the root directory with the controller's tick around
    // it; a refused boot sector shows "!Volume corrupted" and makes no node. False when the
    // boot sector is refused, there is no Root or the root directory cannot be read.
    bool startFATFileSystemRecovery();

private:
    Volume& v_;
};
