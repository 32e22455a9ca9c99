#pragma once

#include "NewDir.h"

#include <string>
#include <string_view>

// The passes that turn the tree a scan built into the tree the views show. Each works below
// the folder it is given, on one thread, in time linear in the nodes it visits (the
// unique-name rule apart, which reads the folder's children once per call; SiblingNames
// gives the same answers for many placements into one folder).
class TreePostProcessing {
public:
    // Removes every file whose extension (after the last "." of its name's last path
    // component) is not a media extension of 2 to 4 characters; the folder and its
    // ancestors lose the file from fileCount, childrenCount and fileSize.
    static void removeNonMediaFilesAndFolders(NewDir* dir);
    // Whether the extension, ignoring ASCII case, is one of the media extensions.
    static bool isMediaFile(std::u16string_view extension);
    // Removes every folder of size 0 and every hidden folder (name beginning with "."
    // other than ".Trashes"), with its subtree; the counts above it lose what it held.
    static void removeZeroSizeFolders(NewDir* dir);
    // Recomputes parent links, and the file count, entry count, size and deleted flag of
    // every folder from the files below it.
    static void rearrangeTreeFromDir(NewDir* dir);
    // Appends every deleted child of every folder to the folder's deleted-view list.
    static void rearrangeDeletedTree(NewDir* dir);
    // Names every unnamed node "Untitled".
    static void fixNilFileNames(NewDir* dir);
    // The name itself when no child of the parent bears it; else the name with underscores
    // before its last "." (or at its end), one more than the first such child's repeatCount
    // and more while a sibling bears that name too, so that the result is unique among the
    // parent's children. The first child's repeatCount becomes the number of underscores.
    static std::u16string suggestedRepeatFileName(std::u16string_view name, NewDir* parent);
};
