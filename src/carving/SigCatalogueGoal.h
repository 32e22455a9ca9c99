#pragma once

#include <array>
#include <optional>
#include <string>

// The three built-in catalogues, one per goal, each with a backup twin. They lie in the
// main program's resources folder as files of type "dat".
class SigCatalogueGoal {
public:
    enum Goal { Files, Photos, PartitionsAndDrives };
    static constexpr std::array<Goal, 3> all = {Files, Photos, PartitionsAndDrives};

    // "Sig_FR", "Sig_PR", "Sig_AL", with "_backup" for the twin.
    static std::string name(Goal goal, bool backup);
    // name(goal, backup) with ".dat".
    static std::string fileName(Goal goal, bool backup);
    // scanMode 0 and 1 recover files, 2 and 3 photos, 4 and 5 partitions and drives; no
    // goal for any other value.
    static std::optional<Goal> forScanMode(int scanMode);
    // Whether the goal's raw search asks the photo validators first (by the extension of
    // the types marked as photo types) and looks the other types up by header; the files
    // goal looks every marked type up by header.
    static bool searchedByPhotoMethod(Goal goal);
};
