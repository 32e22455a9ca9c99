/*
 * Turns one sysfs scan into media records, each carrying its property lists from the nearest
 * outwards: the medium itself, for a partition then its disk, and last the device when something
 * is known of it.
 */
#include "LinuxMediaRegistry.h"

#include "MediaPropertyLists.h"
#include "SysfsBlockDevices.h"

#include <map>

MediaRegistry::Answer LinuxMediaRegistry::media() const
{
    Answer answer;
    auto scan = SysfsBlockDevices(root_).scan();
    answer.status = scan.status;
    std::map<std::string, const BlockDevice*> disks;
    for (const auto& d : scan.devices) {
        // The pointers lead into scan.devices, which must not change while the map is in use.
        if (!d.isPartition)
            disks[d.name] = &d;
        Medium m;
        m.bsdName = d.name;
        m.wholeDisk = d.wholeDisk;
        m.major = d.major;
        m.minor = d.minor;
        m.properties.push_back(MediaPropertyLists::mediumProperties(d));
        if (d.isPartition) {
            // The scan lists every partition after its disk.
            const BlockDevice& disk = *disks.at(d.wholeDisk);
            m.properties.push_back(MediaPropertyLists::mediumProperties(disk));
        }
        if (DictRef device = MediaPropertyLists::deviceProperties(d))
            m.properties.push_back(device);
        answer.media.push_back(std::move(m));
    }
    return answer;
}
