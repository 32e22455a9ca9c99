#pragma once

#include "Array.h"
#include "MediaRegistry.h"
#include "MountTable.h"

#include <vector>

// Media discovery: the raw answers from which the drive list is built. Main thread, inside
// the drive-list rebuild; nothing is kept between calls.
//
// A media property list is an Array of Dicts: the medium's own properties, then up to four
// ancestors' (see MediaRegistry for the keys). A mount entry is a Dict with
//   "Mounted Path"     the mount point (volumeList)
//   "Symlink Name"     honoured when present; Linux has no folder of volume links to set it
//   "Volume Name"      the text after the last "/" of "Symlink Name", else of "Mounted Path"
//   "Volume Path"      the mounted-from name ("/dev/sda1", "/dev/mapper/vg-home", "/dev/root")
//   "BSD Major", "BSD Minor"  the device number of the mounted file system, which names its
//                      medium ("BSD Major"/"BSD Minor" of the registry) whatever "Volume Path" says
//   "File System Type" the kernel's name of the file system ("vfat", "hfsplus", "ext4")
// the last four from the file-system statistics of the mount point (FindVolumeNames), which
// on Linux are the mount table's facts of the file system mounted last at that point.

// The media a registry query found, handed from FindMedia to GetBSDPath.
using MediaIterator = std::vector<MediaRegistry::Medium>;

// Fills iterator with the writable media ("Writable" true), in registry order. Gives 0, or
// the registry's status after writing "IOServiceGetMatchingServices returned 0x%08x" and a
// line end to the standard output; the iterator is then empty.
int FindMedia(MediaIterator& iterator, const MediaRegistry& registry = MediaRegistry::system());
// Appends one media property list per medium of the iterator, in its order. Gives 0.
int GetBSDPath(const MediaIterator& iterator, Array& output);
// FindMedia, then GetBSDPath into output; always 0. A failed query leaves output as it was.
int FindMediaMain(Array& output, const MediaRegistry& registry = MediaRegistry::system());

// Adds "Volume Name", "Volume Path", "BSD Major", "BSD Minor" and "File System Type" to each
// mount entry, each only where the entry lacks it. A mount point the system cannot name
// (PATH_MAX bytes or more) gets nothing. When the table cannot be read or nothing is mounted
// at the entry's point, "statfs failed: <reason>" goes to the standard error output and the
// entry gets only its "Volume Name".
void FindVolumeNames(Array& entries, const MountTable& table = MountTable::system());
// Appends one mount entry per mounted file system, in mount order, then runs
// FindVolumeNames on the array. Further mounts of a file system (bind mounts) are no further
// file systems: a file system is listed once, at the mount of its whole tree when it has
// one, else at its first. The caller empties the array.
void volumeList(Array& finalArrayForVolumes, const MountTable& table = MountTable::system());
