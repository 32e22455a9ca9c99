/*
 * Resolves block devices to the disks beneath them by walking sysfs. A file system's number is
 * first turned into that of a block device; folderOf then finds its folder, and collect climbs
 * from a partition to its disk and goes down through slaves. Two devices share a disk when the
 * sets gathered this way overlap. No result is kept here, so each call walks the tree again.
 */
#include "DeviceDisks.h"

#include "Strings.h"
#include "TextFile.h"

#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;

namespace {

// Stacks deeper than this (a loop in a damaged tree) are not followed further.
constexpr int kDeepestStack = 16;

std::optional<DeviceNumber> numberIn(const fs::path& folder)
{
    return DeviceNumber::parse(TextFile::attribute((folder / "dev").string()));
}

} // namespace

std::string DeviceDisks::folderOf(DeviceNumber device) const
{
    std::error_code ec;
    fs::path classDir = fs::path(root_) / "sys" / "class" / "block";
    for (fs::directory_iterator it(classDir, ec), end; !ec && it != end; it.increment(ec)) {
        auto number = numberIn(it->path());
        if (!number || *number != device)
            continue;
        std::error_code linkError;
        // The entries are links; the resolved path lies in the real device tree, where a
        // partition's parent folder is its disk.
        fs::path folder = fs::canonical(it->path(), linkError);
        if (!linkError)
            return folder.string();
    }
    return {};
}

std::optional<DeviceNumber> DeviceDisks::blockDeviceOf(dev_t fileSystem) const
{
    DeviceNumber number{::major(fileSystem), ::minor(fileSystem)};
    if (!folderOf(number).empty())
        return number;
    for (const MountTable::Mount& m : mounts_.mounts().mounts) {
        if (m.major != number.major || m.minor != number.minor || !Strings::hasPrefix(m.source, "/dev/"))
            continue;
        // stat follows links such as those in /dev/mapper, and st_rdev is the number of the node's
        // own device, whereas st_dev is that of the file system holding the node.
        struct stat st {};
        if (::stat((root_ + m.source).c_str(), &st) == 0 && S_ISBLK(st.st_mode))
            return DeviceNumber{::major(st.st_rdev), ::minor(st.st_rdev)};
    }
    return std::nullopt;
}

std::set<DeviceNumber> DeviceDisks::disksOf(DeviceNumber device) const
{
    std::set<DeviceNumber> disks;
    std::string folder = folderOf(device);
    if (folder.empty())
        return disks;
    disks.insert(device);
    collect(folder, disks, 0);
    return disks;
}

void DeviceDisks::collect(const std::string& folder, std::set<DeviceNumber>& disks, int depth) const
{
    if (depth > kDeepestStack)
        return;
    fs::path device(folder);
    std::error_code ec;
    if (fs::exists(device / "partition", ec)) {
        // From here on the disk's folder is used, so the slaves read below are the disk's.
        device = device.parent_path();
        if (auto disk = numberIn(device))
            disks.insert(*disk);
    }
    for (fs::directory_iterator it(device / "slaves", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code linkError;
        fs::path slave = fs::canonical(it->path(), linkError);
        auto number = numberIn(slave);
        // insert reports a device already gathered, so one reached by two paths is followed only
        // once.
        if (linkError || !number || !disks.insert(*number).second)
            continue;
        collect(slave.string(), disks, depth + 1);
    }
}

bool DeviceDisks::shareADisk(DeviceNumber a, DeviceNumber b) const
{
    if (a == b)
        return true;
    std::set<DeviceNumber> under = disksOf(a);
    for (const DeviceNumber& disk : disksOf(b))
        if (under.count(disk))
            return true;
    return false;
}
