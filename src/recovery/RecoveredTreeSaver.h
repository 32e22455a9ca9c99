#pragma once

#include "DMedia.h"
#include "FileOwner.h"
#include "FileSyncQueue.h"
#include "NewDir.h"
#include "RecoveredFileReader.h"
#include "SavedNames.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <unordered_set>
#include <vector>

// Writes the marked part of a recovered tree into a chosen folder: each marked folder as a
// folder, each marked file with its data read from the device by its extents. Folder by
// folder, depth first: a folder's files (and its marked subfolders, created empty) in child
// order, then its marked subfolders with entries below them, in order. Unmarked folders are
// never entered; a folder met twice (a damaged tree) is entered once.
//
// Everything is created relative to the descriptor of the folder it lies in, opened below
// the chosen folder without following links, so no name from the disk reaches another
// place: folders with mkdirat (an existing folder is used as it is, a name held by anything
// else takes the next free name), files with O_CREAT|O_EXCL|O_NOFOLLOW, a taken name
// taking the next one (SavedNames::candidate), so nothing is ever overwritten. Folders get
// 0777 and files 0755 under the umask, and both go to the owner when one is given.
//
// A file whose data cannot be read completely stays as far as it was written and is listed
// as failed, with the reason in the system log; the save goes on with the next file. A full
// target or a failing target ends the save, and so does a device that has left the drive
// list (its read has shown "! Can not save files"). Each file is synced once, before it is
// closed (by a FileSyncQueue, so that many files' syncs are committed together), and every
// write, sync and close is checked; a file counts as saved once it is synced. Runs on the
// save's worker thread.
class RecoveredTreeSaver {
public:
    using Owner = FileOwner;
    struct Settings {
        SavedNames::Rules names;
        std::optional<Owner> owner;
        size_t readBytes = RecoveredFileReader::kReadBytes;
        // Files synced at once (see FileSyncQueue).
        size_t syncThreads = 16;
    };
    struct Request {
        const DMedia& device;
        Settings settings;
        // The node's name as the outline shows it; the node's own name when empty.
        std::function<std::u16string(const NewDir*)> nameOf;
        // Polled before each file, extent and read.
        const std::atomic<bool>* abortSaving = nullptr;
        // Raised about once a second by the elapsed-time display: after a write that finds it
        // raised, updateTreeProgress gets the bytes written so far and the flag is cleared.
        std::atomic<bool>* showSavingProgress = nullptr;
        std::function<void(uint64_t savedData)> updateTreeProgress;
    };

    enum class Ending {
        Completed,
        Stopped,
        DeviceGone, // the device being read left the drive list
        TargetFull, // ENOSPC or EDQUOT
        TargetFailed, // any other error of the target that ends the save (EIO, EROFS, ...)
    };
    struct Failure {
        std::string path; // below the chosen folder, in saved names
        std::string reason;
    };
    struct Report {
        Ending ending = Ending::Completed;
        uint64_t savedData = 0;
        uint32_t filesSaved = 0;
        // Files that could not be saved completely.
        std::vector<Failure> failures;
        int error = 0; // of TargetFull and TargetFailed
        std::string errorPath; // where it happened
    };

    explicit RecoveredTreeSaver(Request request);

    // saveDir:atPath: of the root (nothing when it is not marked) into the folder at path,
    // which is opened as given.
    Report saveDir(const NewDir* root, const std::string& path);

private:
    struct Folder;

    void saveTree(const NewDir* root);
    // Steps 2 to 4 of one folder: its marked files, and its marked subfolders made, those
    // with entries below them kept to be entered.
    void saveEntries(Folder& folder);
    // The saved name's candidates in the folder until one can be made or, for a folder,
    // one names a folder already; the descriptor, or -1 with errno.
    int createFolder(Folder& parent, const NewDir* dir, std::string& name);
    int createFile(Folder& parent, const NewDir* file, std::string& name);
    void saveFile(Folder& parent, const NewDir* file);
    void handOver(int fd, const std::string& path);
    // The files synced since the last look: counted as saved, or failed.
    void takeSyncResults();

    void fileFailed(const std::string& path, const std::string& reason);
    // Every marked file below dir failed with reason, when its folder could not be made.
    void filesBelowFailed(const NewDir* dir, const std::string& path, const std::string& reason);
    // Sorts an errno of the target: ends the save (true) or fails only the item.
    bool endsTheSave(int error, const std::string& path);
    // Ends the save as Stopped once abortSaving is raised; true once the save has ended.
    bool stopped();
    std::u16string nameOf(const NewDir* dir) const;
    std::string mappedName(const NewDir* dir) const;

    void end(Ending ending);

    Request request_;
    RecoveredFileReader reader_;
    std::string chosenPath_;
    std::unique_ptr<FileSyncQueue> syncs_; // while saveDir runs
    Report report_;
    bool ended_ = false;
    std::unordered_set<const NewDir*> visited_;
};
