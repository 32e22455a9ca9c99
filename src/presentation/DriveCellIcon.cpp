/*
 * Works in two steps: sourceFor decides from the record alone which icon is wanted, and iconFor
 * turns that choice into an icon, loading and keeping files as needed.
 */
#include "DriveCellIcon.h"

#include "SystemIcons.h"

#include <QFileInfo>
#include <QHash>

DriveCellIcon::Source DriveCellIcon::sourceFor(const Dict& record, bool volumeRowOfDriveList)
{
    std::string bundle = record.stringForKey("bundle path");
    // The text "nil" is a value of its own here; a missing or empty path falls to the check below
    // and gives the removable-media icon for every kind of row.
    if (bundle == "nil")
        return {volumeRowOfDriveList ? Source::Kind::RemovableMedium : Source::Kind::HardDisk, {}};
    std::string name = record.stringForKey("IOBundleResourceFile");
    if (bundle.empty() || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return {Source::Kind::RemovableMedium, {}};
    return {Source::Kind::File, QString::fromStdString(bundle + "/" + name)};
}

QIcon DriveCellIcon::iconFor(const Source& source)
{
    switch (source.kind) {
    case Source::Kind::HardDisk:
        return SystemIcons::hardDisk();
    case Source::Kind::RemovableMedium:
        return SystemIcons::removableMedium();
    case Source::Kind::File:
        break;
    }
    // Each file is read once; the lists redraw their rows often.
    static QHash<QString, QIcon> loaded;
    auto found = loaded.constFind(source.file);
    if (found != loaded.constEnd())
        return *found;
    QIcon icon;
    if (QFileInfo(source.file).isFile()) {
        QIcon candidate(source.file);
        // An icon made from a file that is no image is still not null, so only a trial rendering
        // shows whether it can be drawn.
        if (!candidate.pixmap(QSize(kSize, kSize)).isNull())
            icon = candidate;
    }
    if (icon.isNull())
        icon = SystemIcons::removableMedium();
    // The fallback is kept too, so a file that failed once is not tried again while the program
    // runs.
    loaded.insert(source.file, icon);
    return icon;
}
