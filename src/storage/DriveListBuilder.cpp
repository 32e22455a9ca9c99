/*
 * Merges what the registry and the mount table report into drive and volume records, then links
 * and decorates those records. The steps hand work on through the member arrays: flattening fills
 * responseFindMedia, and matching mounts sets the "WhetherVolume" mark by which the later steps
 * tell volumes from disks. separateDrvVol then sorts the records into the published arrays and
 * itself calls the attaching, whole-disk FAT and icon steps. Records are held by reference, so an
 * edit made late in the run shows in each array that lists the record, a disk's children included.
 */
#include "DriveListBuilder.h"

#include "DeviceReads.h"
#include "DriveFinder.h"
#include "MediaRecordFlattener.h"
#include "Strings.h"
#include "VolumeFileSystemChecks.h"

#include <filesystem>
#include <map>
#include <set>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kBasicDataPartitionType = "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7";
const char* const kIdentityKeys[] = {"device model", "device serial", "device revision"};

// Collects references, not copies: an edit through the result reaches the array's own record.
// Items that are not dictionaries are skipped.
std::vector<DictRef> records(const Array& array)
{
    std::vector<DictRef> out;
    for (const Value& item : array.items())
        if (DictRef d = item.dict())
            out.push_back(std::move(d));
    return out;
}

// A mount names its device by number, whatever its mounted-from name says ("/dev/root",
// "/dev/mapper/...").
bool mountedFrom(const Dict& record, const Dict& mountEntry)
{
    // Both numbers must be present on both sides. Two records that lack a number are no match, so
    // an absent value cannot pair a partition with a foreign mount.
    for (const char* key : {"BSD Major", "BSD Minor"})
        if (!record.contains(key) || !mountEntry.contains(key)
            || record.uint64ForKey(key) != mountEntry.uint64ForKey(key))
            return false;
    return true;
}

// The registry does not always know what a partition holds; the mounted file system does.
void takeMount(Dict& record, const Dict& mountEntry)
{
    // Name and path are taken before the early return below, so a partition whose content the
    // registry already knows gets them too.
    record.setObject(mountEntry.objectForKey("Volume Name"), "Volume Name");
    record.setObject(mountEntry.objectForKey("Mounted Path"), "Mounted Path");
    record.setObject(Value::boolean(true), "WhetherVolume");
    // The registry's own content wins; the mount only fills an absent one or "-". "FAT32" is a
    // provisional label here: for a mount of type "msdos" it leads separateDrvVol into its FAT
    // branch, which then overwrites it with the determined type.
    if (record.contains("Content") && record.stringForKey("Content") != "-")
        return;
    std::string type = mountEntry.stringForKey("File System Type");
    if (Strings::hasPrefix(type, "hfs"))
        record.setObject("Apple_HFS", "Content");
    else if (type == "vfat" || Strings::hasPrefix(type, "fat") || Strings::hasPrefix(type, "msdos"))
        record.setObject("FAT32", "Content");
}

std::string trimSpacesAndTabs(std::string_view s)
{
    size_t first = s.find_first_not_of(" \t");
    // Empty or blank-only text ends here; substr with npos as its start would throw. Otherwise "
    // AB 1 \t" gives "AB 1", inner spaces kept.
    if (first == std::string_view::npos)
        return {};
    size_t last = s.find_last_not_of(" \t");
    return std::string(s.substr(first, last - first + 1));
}

// Gives a FAT volume the same keys an HFS+ one carries, with neutral values for the journal and
// the HFS start, so readers need not ask which kind they hold.
void markAsFat(Dict& volume, const std::string& fatType)
{
    volume.setObject(fatType, "Content");
    volume.setObject(Value::integer(1), "fileSystem");
    volume.setObject("-", "journaled");
    volume.setObject(Value::unsignedInteger(0), "HFSVolumeStart");
    volume.setObject(Value::integer(1), "supportFileSystemRecovery");
}

} // namespace

// Registry and mount table are kept as references and must outlive the builder.
DriveListBuilder::DriveListBuilder(const MediaRegistry& registry, const MountTable& mountTable, std::string iconFolder)
    : registry_(registry), mountTable_(mountTable), iconFolder_(std::move(iconFolder))
{
}

// A whole-disk twin is a copy of its disk's record, so it belongs to that disk by the same
// comparison. A record without the name belongs to nothing.
bool DriveListBuilder::volumeBelongsToDrive(const Dict& volume, const Dict& drive)
{
    return volume.contains("Whole Disk BSD Name") && drive.contains("Whole Disk BSD Name")
        && volume.stringForKey("Whole Disk BSD Name") == drive.stringForKey("Whole Disk BSD Name");
}

DriveList DriveListBuilder::initialDriveList()
{
    // New arrays instead of emptied ones: the list returned by an earlier call shares its arrays
    // with these members and must not change under its readers.
    responseDriveFinder = Array::make();
    responseFindMedia = Array::make();
    finalArrayForVolumes = Array::make();
    driveDictArray = Array::make();
    volumeDictArray = Array::make();
    volumeDictArrayHFSOnly = Array::make();

    // Both discoveries have to be complete before the steps start, since
    // rearrangeDriveFinderResponse compares each media record with all mount entries.
    volumeList(*finalArrayForVolumes, mountTable_);
    FindMediaMain(*responseDriveFinder, registry_);
    sortDriveFinderResponse();
    rearrangeDriveFinderResponse();
    truncateDriveModelNumber();
    separateDrvVol();
    return {driveDictArray, volumeDictArray, volumeDictArrayHFSOnly};
}

void DriveListBuilder::sortDriveFinderResponse()
{
    // Each array item is one medium's property lists and becomes one record; items of another kind
    // are passed over.
    for (const Value& item : responseDriveFinder->items())
        if (ArrayRef list = item.array())
            responseFindMedia->addObject(MediaRecordFlattener::flatten(*list));
}

void DriveListBuilder::rearrangeDriveFinderResponse()
{
    auto kept = Array::make();
    // Twins wait here so that they follow all disks and partitions, which gives volumeDictArray
    // its order.
    std::vector<DictRef> wholeDiskVolumes;
    for (const DictRef& record : records(*responseFindMedia)) {
        bool partition = !record->boolForKey("Whole");
        if (partition)
            record->setObject(Value::boolean(true), "WhetherVolume");
        bool mounted = false;
        // The search goes on after a match. A partition mounted twice keeps one record with the
        // name and path of the last entry, while a disk mounted twice gets two twins.
        for (const DictRef& entry : records(*finalArrayForVolumes)) {
            if (!mountedFrom(*record, *entry))
                continue;
            if (partition) {
                takeMount(*record, *entry);
                mounted = true;
            } else {
                // A file system on the whole disk: the disk stays a disk and gets a volume twin.
                auto volume = std::make_shared<Dict>(*record);
                // The mount goes to the twin alone. Were it taken by the disk record, that would
                // get "WhetherVolume" and no longer be listed as a drive.
                takeMount(*volume, *entry);
                wholeDiskVolumes.push_back(volume);
            }
        }
        // Disks stay even with nothing mounted on them; a partition needs a mount.
        if (!partition || mounted)
            kept->addObject(record);
    }
    for (auto& volume : wholeDiskVolumes)
        kept->addObject(volume);
    responseFindMedia = kept;
}

void DriveListBuilder::truncateDriveModelNumber()
{
    for (const DictRef& record : records(*responseFindMedia)) {
        // Volumes are left out because attachVolumesToDrives later overwrites their identity texts
        // with the trimmed ones of their drive.
        if (record->contains("WhetherVolume"))
            continue;
        // "-" stands for a missing key only; a text of nothing but blanks becomes empty.
        for (const char* key : kIdentityKeys)
            record->setObject(
                record->contains(key) ? trimSpacesAndTabs(record->objectForKey(key).description()) : "-", key);
    }
}

void DriveListBuilder::separateDrvVol()
{
    static const std::set<std::string> fatContents = {"DOS_FAT_32", "FAT32", "DOS_FAT_16", "FAT16"};
    static const std::set<std::string> hfsContents = {"Apple_HFS", "HFS+", "Apple_HFSX"};
    for (const DictRef& record : records(*responseFindMedia)) {
        // Whoever opens a listed record divides by its sector size.
        if (!record->contains("CFBundleIdentifier")
            || !DeviceReads::isValidSectorSize(record->uint64ForKey("Preferred Block Size")))
            continue;
        // Mounted whole disks pass here twice: the disk record goes to the drives, its marked twin
        // on to the file system tests.
        if (!record->contains("WhetherVolume")) {
            record->setObject(Value::boolean(true), "WhetherDiskDict");
            driveDictArray->addObject(record);
            continue;
        }
        record->setObject("-", "journaled");
        std::string content = record->stringForKey("Content", "FAT32");
        if (fatContents.count(content)) {
            // The label found so far only chose the branch. "Content" now takes the
            // determination's result, so a volume labelled "FAT32" by takeMount can end as
            // "FAT16".
            markAsFat(*record, VolumeFileSystemChecks::fatFileSystemDetermination(record));
            volumeDictArray->addObject(record);
        } else if (hfsContents.count(content)) {
            DictRef answer = VolumeFileSystemChecks::checkForJournal(record);
            // Without an answer the volume is listed nowhere, neither as HFS+ nor in the general
            // array.
            if (!answer)
                continue;
            // A header the check does not recognise offers no file-system scan, whatever
            // stands where its attributes would be.
            bool supported = answer->int64ForKey("supportFileSystemRecovery") != 0
                && answer->stringForKey("Content") != "-";
            // Written as 0 or 1 from the combined test, not copied from the answer like the keys
            // below.
            record->setObject(Value::integer(supported ? 1 : 0), "supportFileSystemRecovery");
            record->setObject(Value::integer(0), "fileSystem");
            for (const char* key : {"Content", "journaled", "HFSVolumeStart"})
                record->setObject(answer->objectForKey(key), key);
            volumeDictArray->addObject(record);
            // The same record goes into both arrays, so what the attaching and icon steps add
            // later is visible through either.
            volumeDictArrayHFSOnly->addObject(record);
        } else if (content == kBasicDataPartitionType && VolumeFileSystemChecks::isVolumeFAT(record)) {
            // The basic data type is shared by FAT, exFAT and NTFS partitions, so the condition
            // asks the device as well; a volume that is not FAT falls through and stays unlisted.
            markAsFat(*record, VolumeFileSystemChecks::fatFileSystemDetermination(record));
            volumeDictArray->addObject(record);
        }
    }
    // The order of these calls counts: fixBundleResource looks at the children attached here, and
    // getDrvVolIconPaths copies the drive icons that fixBundleResource has settled.
    attachVolumesToDrives();
    VolumeFileSystemChecks::checkForFATPartitionByWindows(*driveDictArray, *volumeDictArray);
    fixBundleResource();
    getDrvVolIconPaths();
}

void DriveListBuilder::attachVolumesToDrives()
{
    auto drives = records(*driveDictArray);
    for (const DictRef& volume : records(*volumeDictArray)) {
        for (const DictRef& drive : drives) {
            if (!volumeBelongsToDrive(*volume, *drive))
                continue;
            // The volume shows its disk's identity, replacing whatever its own flattened record
            // held.
            for (const char* key : kIdentityKeys)
                volume->setObject(drive->objectForKey(key), key);
            ArrayRef children = drive->objectForKey("Children Volume Array").array();
            if (!children) {
                // Made with the first volume, so a drive without listed volumes has no such key,
                // and an existing array is not empty.
                children = Array::make();
                drive->setObject(children, "Children Volume Array");
            }
            // Taken before the volume is added, which makes it the zero-based position: 0 for the
            // first child, 1 for the second.
            volume->setObject(Value::integer(static_cast<int64_t>(children->count())), "Index of child Volume");
            volume->setObject(drive->objectForKey("Path"), "Parent Drive Path");
            children->addObject(volume);
        }
    }
    // A second pass, because totals and row numbers need complete child lists. Rows run through
    // each drive and then its volumes: two drives with two volumes and one volume give 0, 1, 2 and
    // 3, 4. A volume no drive claims gets no row.
    int64_t row = 0;
    for (const DictRef& drive : drives) {
        drive->setObject(Value::integer(row++), "Volume and Drive Index");
        ArrayRef children = drive->objectForKey("Children Volume Array").array();
        if (!children)
            continue;
        for (const DictRef& volume : records(*children)) {
            volume->setObject(Value::integer(row++), "Volume and Drive Index");
            volume->setObject(Value::integer(static_cast<int64_t>(children->count())), "Total Volumes in a disk");
        }
    }
}

void DriveListBuilder::fixBundleResource()
{
    for (const DictRef& drive : records(*driveDictArray)) {
        // A drive that already names an icon file keeps its pair.
        if (!drive->contains("CFBundleIdentifier") || drive->contains("IOBundleResourceFile"))
            continue;
        ArrayRef children = drive->objectForKey("Children Volume Array").array();
        DictRef first = children ? children->objectAtIndex(0).dict() : nullptr;
        // Identifier and file are only taken together, since the file name is looked up within the
        // bundle the identifier names; half a pair falls back to the removable icon.
        if (first && first->contains("CFBundleIdentifier") && first->contains("IOBundleResourceFile")) {
            drive->setObject(first->objectForKey("CFBundleIdentifier"), "CFBundleIdentifier");
            drive->setObject(first->objectForKey("IOBundleResourceFile"), "IOBundleResourceFile");
        } else {
            drive->setObject(MediaRegistry::kIconBundleIdentifier, "CFBundleIdentifier");
            drive->setObject(MediaRegistry::kRemovableIcon, "IOBundleResourceFile");
        }
    }
}

void DriveListBuilder::getDrvVolIconPaths()
{
    // Our artwork is the one icon bundle there is.
    std::map<std::string, std::string> bundles;
    std::error_code error;
    // The error_code form does not throw; a path that cannot be examined counts as no folder, and
    // the paths below become "nil".
    if (!iconFolder_.empty() && std::filesystem::is_directory(iconFolder_, error))
        bundles[MediaRegistry::kIconBundleIdentifier] = iconFolder_;

    auto drives = records(*driveDictArray);
    auto volumes = records(*volumeDictArray);
    std::set<std::string> noted;
    for (const DictRef& drive : drives) {
        // Remembers the identifiers in use by drives, which bundlePath requires before it gives a
        // path.
        noted.insert(drive->stringForKey("CFBundleIdentifier"));
        for (const DictRef& volume : volumes) {
            if (!volumeBelongsToDrive(*volume, *drive))
                continue;
            // Volumes take the drive's icon pair even when they had one. This has to precede the
            // loops at the end, which look up the path by the identifier now in the record.
            volume->setObject(drive->objectForKey("CFBundleIdentifier"), "CFBundleIdentifier");
            volume->setObject(drive->objectForKey("IOBundleResourceFile"), "IOBundleResourceFile");
        }
    }
    auto bundlePath = [&](const Dict& record) -> std::string {
        std::string identifier = record.stringForKey("CFBundleIdentifier");
        auto found = bundles.find(identifier);
        // A volume without a drive still has its own identifier, and gets a path only if some
        // drive uses the same one.
        return noted.count(identifier) && found != bundles.end() ? found->second : "nil";
    };
    for (const DictRef& drive : drives)
        drive->setObject(bundlePath(*drive), "bundle path");
    for (const DictRef& volume : volumes)
        volume->setObject(bundlePath(*volume), "bundle path");
}
