#pragma once

#include "HFSPlusDir.h"
#include "NewDirStore.h"
#include "RecoverySessionFile.h"
#include "UnarchiveResult.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class BTreeTableClassUInt64_NDIR;
class BoundedFileReader;
class Volume;

// Reads recovery-session files, which are outside input: every length, count and archive is
// bounded by the bytes the file has left, the tree is read without recursion and no deeper
// than RecoverySessionFile::kMaxTreeDepth, and the archives may hold a Volume and plain
// records only. A file that fails anywhere gives an error and nothing else. Any thread.
class RecoverySessionReader {
public:
    struct Session {
        std::shared_ptr<Volume> volume; // as unarchived
        RecoverySessionFile::ScanState state;
        NewDirStore::OwnedTree root; // the saved tree as read, before it is rebuilt
        HFSPlusDir rootHeader;
    };
    struct Hooks {
        // The number of entries the saved root says lie below it, before its tree is read.
        std::function<void(uint32_t entries)> treeStarted;
        // The records read so far, every 50 of them.
        std::function<void(uint64_t records)> recordsRead;
    };
    struct Result {
        std::optional<Session> session;
        std::string error; // why the file was refused
    };

    // openScanInfo: the session of an open file whose header has been checked.
    static Result openScanInfo(int fd, const Hooks& hooks = {});

    // The next framed archive, decoding of the registered classes only those named.
    static UnarchiveResult readArchive(BoundedFileReader& file, const std::vector<std::string>& onlyClasses);
    // A framed list of records: an array whose every element is a dictionary; null, with
    // error naming what, when it is anything else.
    static ArrayRef readList(BoundedFileReader& file, const char* what, std::string& error);

    // readToDir:count:fileDesc:btree: count records, each followed by the records of its
    // children, appended under parent in order (each child's parent set); with a folder index
    // each folder read is also entered under its record's dirAddress, and the children are
    // appended to the lists only, else to the direct arrays too. False, with the records read
    // so far left under parent, when the file does not hold them whole.
    static bool readToDir(NewDir* parent, uint32_t count, BoundedFileReader& file, BTreeTableClassUInt64_NDIR* btree,
        uint64_t& records, const Hooks& hooks, std::string& error);
};
