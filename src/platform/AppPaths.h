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

    // The programs of a product variant (usingWhichPart 0 to 3, others taken as 0): the main
    // program "file-recovery", "file-recovery-files", ... in <root>/file-recovery/bin, and its
    // launcher of the same name with "-helper" in <root>/file-recovery-helper/bin.
    static std::string mainProgramName(int part);
    std::string mainExecutable(int part) const;
    std::string launcherExecutable(int part) const;
    // The main program's bin/, where its snapshot pair is looked for first.
    std::string mainExecutableFolder() const;
    // The locks each program holds in the snapshot folder while it runs.
    static std::string mainLockName(int part);
    static std::string launcherLockName(int part);

    // The request files of the outside front end, in the application folder.
    static constexpr const char* openFileName = "openFile.dat";
    static constexpr const char* bringFrontFileName = "bringFrontFile.dat";
};
