/*
 * Copies the main and backup file of each catalogue goal; copy_file throws when the target already
 * exists, so the folder must not hold these names yet.
 */
#include "BuiltCatalogues.h"

#include "SigCatalogueGoal.h"

#include <filesystem>
#include <sys/stat.h>

void copyBuiltCatalogues(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    for (SigCatalogueGoal::Goal goal : SigCatalogueGoal::all) {
        for (bool backup : {false, true}) {
            const std::string name = SigCatalogueGoal::fileName(goal, backup);
            const std::string copy = folder + "/" + name;
            std::filesystem::copy_file(std::string(VYN_CATALOGUE_DIR) + "/" + name, copy);
            chmod(copy.c_str(), 0644);
        }
    }
}
