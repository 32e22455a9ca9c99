#pragma once

#include <cstdint>
#include <string>

struct NewDir;
class Volume;

// A raw search's hold on the auto-recovery snapshot pair that the controller made before
// the loop started: tree records appended to the data file, the unit reached put in the
// position file (replaced by rename). The search never creates or truncates the data file
// nor deletes either; a file that is missing, or is no regular file, is logged and the search runs
// without it. Scan thread only; the files close when the pair goes.
class SnapshotPair {
public:
    SnapshotPair(const std::string& dataFile, const std::string& positionFile);
    ~SnapshotPair();
    SnapshotPair(const SnapshotPair&) = delete;
    SnapshotPair& operator=(const SnapshotPair&) = delete;

    // Appends the node's tree record through the Volume's writer. A node whose extents lie
    // past what a record holds is left out, logged and counted.
    void append(Volume& volume, const NewDir* node);
    // The data file to disk, after each file found.
    void synchronise();
    // Replaces the position file by one that holds unit as an unsigned 64-bit big-endian
    // number, on disk.
    void recordPosition(uint64_t unit);

    // Nodes left out of the records, and whether each file is open.
    uint64_t leftOut() const { return leftOut_; }
    bool hasDataFile() const { return data_ >= 0; }
    bool hasPositionFile() const { return position_ >= 0; }

private:
    int data_ = -1;
    int position_ = -1; // the position file's folder
    std::string positionName_;
    uint64_t leftOut_ = 0;
    bool positionFailureLogged_ = false;
};
