#pragma once

#include "TrustedFolder.h"

#include <optional>
#include <string>
#include <sys/types.h>

// The request files that the outside front end leaves in the folder that holds both
// programs: "openFile.dat" (UTF-16 text naming a recovery-session file to open) and
// "bringFrontFile.dat" (its presence alone). They are read only in a trusted folder (see
// TrustedFolder); elsewhere they are left alone, as if absent.
class RequestFiles {
public:
    struct Rules {
        uid_t rootUid = 0;                // owner of the folder, and of a request file
        std::optional<uid_t> invokingUid; // also accepted as owner of a request file
        std::string sessionExtension;     // of the product variant, without the dot
        // Decides for each folder on the way in place of TrustedFolder's own check (tests).
        TrustedFolder::FolderCheck folderCheck;
        // rootUid our effective user (root), the invoking user from PKEXEC_UID or SUDO_UID.
        static Rules forThisProcess(std::string sessionExtension);
        // The folder opened and checked under these rules.
        TrustedFolder trustedFolder(const std::string& path) const { return {path, rootUid, folderCheck}; }
    };

    enum class Status { Absent, Accepted, Rejected, FolderUntrusted };
    struct OpenRequest {
        Status status = Status::Absent;
        std::string sessionPath; // Accepted only
    };

    // Whether "openFile.dat" lies in a trusted folder. A folder of that name is no request:
    // it is passed over, so a watcher does not take it up again and again.
    static bool hasOpenRequest(const std::string& folder, const Rules& rules);
    // Reads and deletes "openFile.dat". Accepted when it is a regular file (not a symbolic
    // link) owned by root or the invoking user, not writable by group or others, of at most
    // 4 KiB, whose text is an absolute path with the session extension of a regular file
    // (itself no symbolic link, checked on the file opened). Anything else is Rejected:
    // deleted all the same (a folder only when empty) and logged.
    static OpenRequest takeOpenFileRequest(const std::string& folder, const Rules& rules);
    // Leaves "bringFrontFile.dat" for the program that runs from the folder (a second start
    // hands over this way); never follows or replaces what is there. False when the folder is
    // not trusted or the file could not be made.
    static bool leaveBringFrontRequest(const std::string& folder, const Rules& rules);
    // Deletes "bringFrontFile.dat"; true when it was there.
    static bool takeBringFrontRequest(const std::string& folder, const Rules& rules);
    // Logs, once per process, that the request files of folder are not read.
    static void logUntrustedFolderOnce(const std::string& folder);
};
