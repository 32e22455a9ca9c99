#pragma once

#include "TrustedFolder.h"

#include <string>
#include <sys/types.h>

// The one place of the auto-recovery snapshot pair, for the main program and the launcher
// alike. The program runs as root and a crashed search is resumed from these files, so they
// lie only where no other user can put or swap a file: the main program's bin/ when that
// passes TrustedFolder's check (an installed program), otherwise a folder of the program's
// own under /var/lib that only its owner may enter (a build tree owned by a user).
class SnapshotPlace {
public:
    static constexpr const char* dataFileName = "KavroMediaAutoRecovery.dat";
    static constexpr const char* infoFileName = "KavroMediaAutoRecoveryInfo.dat";
    static constexpr const char* stateFolderName = "vyn-file-recovery";

    struct Rules {
        uid_t owner = 0; // the user the program runs as (root outside tests)
        // Decides for each folder on the way in place of TrustedFolder's own check (tests).
        TrustedFolder::FolderCheck folderCheck;
        std::string stateParent = "/var/lib";
        // The rules of this process: its effective user, the system's folders.
        static Rules forThisProcess();
    };

    // executableFolder when it is trusted, else <stateParent>/vyn-file-recovery, made 0700
    // when missing and taken only when it is a folder of owner with no rights for anyone
    // else. Empty when neither will do: the search then runs without a snapshot.
    static std::string folder(const std::string& executableFolder, const Rules& rules);
};
