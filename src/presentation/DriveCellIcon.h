#pragma once

#include "Dict.h"

#include <QIcon>
#include <QString>

// The 64-point icon of a drive-list, partition or found-volume row. A record names its icon
// by "bundle path" (a folder, or "nil") and "IOBundleResourceFile" (a file in it); without
// one a volume row of the drive list gets the theme's removable-media icon and every other
// row the hard-disk icon. Main thread only (icons are kept once loaded).
class DriveCellIcon {
public:
    struct Source {
        enum class Kind { HardDisk, RemovableMedium, File };
        Kind kind = Kind::HardDisk;
        QString file; // Kind::File: the icon file's path
        bool operator==(const Source&) const = default;
    };

    // Which icon the record asks for. Pure. A resource name that is not a plain file name
    // names nothing, which gives the removable-media icon as a missing file does.
    static Source sourceFor(const Dict& record, bool volumeRowOfDriveList);
    // The icon itself; a file that does not load gives the removable-media icon.
    static QIcon iconFor(const Source& source);

    static constexpr int kSize = 64;
};
