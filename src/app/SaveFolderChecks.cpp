/*
 * Turns a target folder into a verdict: either an alert title and text, or the naming rules for
 * saving there. The overload taking a path examines the folder through TargetFileSystem::of and
 * hands the result to the other, which tests in a fixed order and returns at the first refusal. An
 * unexamined target passes both the disk and the space test.
 */
#include "SaveFolderChecks.h"

#include <algorithm>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

bool onTheSourceDisk(const TargetFileSystem& target, const std::string& sourcePath, const DeviceDisks& disks)
{
    // stat follows symbolic links, so a link to a device node counts as the device. The node's own
    // number is st_rdev; st_dev would name the file system holding the node.
    struct stat source {};
    if (!target.known || ::stat(sourcePath.c_str(), &source) != 0 || !S_ISBLK(source.st_mode))
        return false;
    auto targetDevice = disks.blockDeviceOf(target.device);
    return targetDevice && disks.shareADisk(*targetDevice, {::major(source.st_rdev), ::minor(source.st_rdev)});
}

} // namespace

SaveFolderChecks::Verdict SaveFolderChecks::check(const std::string& folder, uint64_t markedData,
    const std::string& sourcePath, const DeviceDisks& disks)
{
    return check(TargetFileSystem::of(folder), markedData, sourcePath, disks);
}

SaveFolderChecks::Verdict SaveFolderChecks::check(const TargetFileSystem& target, uint64_t markedData,
    const std::string& sourcePath, const DeviceDisks& disks)
{
    Verdict v;
    if (onTheSourceDisk(target, sourcePath, disks)) {
        v.title = "! Can not save";
        v.text = "The folder chosen to save data to lies on the drive being recovered. Saving there could overwrite "
                 "the data being recovered; please choose a folder on another drive.";
        return v;
    }
    if (target.known && target.freeBytes < markedData) {
        v.title = "! Not enough free disk space";
        v.text = "The volume you have chosen to save data does not have enough free space available.";
        return v;
    }
    // Returns before writable and nameMax are read, so names.maxBytes keeps its default.
    if (!target.known) {
        v.canSaveSlashes = true;
        v.nativeTarget = true;
        v.names.canSaveSlashes = true;
        return v;
    }
    if (!target.writable) {
        v.title = "! Can not save";
        v.text = "The volume chosen to save data to, is not writable.";
        return v;
    }
    v.canSaveSlashes = target.hfsPlus;
    v.nativeTarget = target.kind == TargetFileSystem::Kind::Native;
    v.names.canSaveSlashes = v.canSaveSlashes;
    v.names.restrictedCharacters = target.kind == TargetFileSystem::Kind::Restricted;
    // Capped at 255: a nameMax of 1020 gives 255, one of 143 stays 143.
    v.names.maxBytes = static_cast<size_t>(std::min<uint64_t>(target.nameMax, 255));
    return v;
}
