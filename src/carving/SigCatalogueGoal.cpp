/*
 * Maps a scan mode to a goal and a goal to its catalogue's file name: mode 3 gives Photos, whose
 * backup is Sig_PR_backup.dat.
 */
#include "SigCatalogueGoal.h"

std::string SigCatalogueGoal::name(Goal goal, bool backup)
{
    std::string base;
    // Without a default case, a value outside the enum would leave base empty and give a name
    // without a catalogue part.
    switch (goal) {
    case Files:
        base = "Sig_FR";
        break;
    case Photos:
        base = "Sig_PR";
        break;
    case PartitionsAndDrives:
        base = "Sig_AL";
        break;
    }
    return backup ? base + "_backup" : base;
}

std::string SigCatalogueGoal::fileName(Goal goal, bool backup)
{
    return name(goal, backup) + ".dat";
}

std::optional<SigCatalogueGoal::Goal> SigCatalogueGoal::forScanMode(int scanMode)
{
    switch (scanMode) {
    case 0:
    case 1:
        return Files;
    case 2:
    case 3:
        return Photos;
    case 4:
    case 5:
        return PartitionsAndDrives;
    default:
        return std::nullopt;
    }
}

bool SigCatalogueGoal::searchedByPhotoMethod(Goal goal)
{
    return goal != Files;
}
