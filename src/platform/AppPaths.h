#pragma once

#include <string>

// Where the program's files lie. The install folder holds both programs side by side, each
// with bin/ and resources/: <root>/file-recovery/bin/file-recovery is the main executable.
class AppPaths {
public:
    // From the main executable's path; a path too short to have the layout gives empty folders.
    static AppPaths fromExecutable(const std::string& executablePath);
    // From /proc/self/exe.
    static AppPaths current();

    std::string executableFolder;  // <root>/file-recovery/bin
    std::string resourcesFolder;   // <root>/file-recovery/resources
    std::string applicationFolder; // <root>, the folder that holds both programs

    // The folder of the auto-recovery snapshot pair (SnapshotPlace), the executable folder
    // until one is chosen; empty when there is none to be had.
    std::string snapshotFolder;
    std::string snapshotDataFile() const;
    std::string snapshotInfoFile() const;

    // The request files of the outside front end, in the application folder.
    static constexpr const char* openFileName = "openFile.dat";
    static constexpr const char* bringFrontFileName = "bringFrontFile.dat";
};
