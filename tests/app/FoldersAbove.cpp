/*
 * Records device and inode numbers from root's parent up to the filesystem root, once, then
 * returns a check that accepts those folders and passes others to ownedAndClosed.
 */
#include "FoldersAbove.h"

#include <set>
#include <utility>

TrustedFolder::FolderCheck trustingFoldersAbove(const std::filesystem::path& root, uid_t owner)
{
    std::set<std::pair<dev_t, ino_t>> above;
    for (std::filesystem::path p = root.parent_path();; p = p.parent_path()) {
        struct stat st {};
        if (lstat(p.c_str(), &st) == 0)
            above.insert({st.st_dev, st.st_ino});
        // The filesystem root is its own parent, so without this stop the walk would never end.
        if (p == p.root_path() || p.empty())
            break;
    }
    return [above, owner](const struct stat& folder) {
        return above.count({folder.st_dev, folder.st_ino}) || TrustedFolder::ownedAndClosed(folder, owner);
    };
}
