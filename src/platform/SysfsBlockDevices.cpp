/*
 * Lists the machine's disks and partitions from sysfs under a given root, with the udev database
 * filling in names and types. scan() first parts the entries of class/block into disks and
 * partitions, then reads the disks and after them the partitions, since a partition's record
 * starts as a copy of its disk's. An entry without a usable size or device number is skipped and
 * the others go on, while a failure to open the folder ends the scan with an error status.
 */
#include "SysfsBlockDevices.h"

#include "DeviceNumber.h"
#include "Strings.h"
#include "TextFile.h"
#include "UdevDatabase.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <tuple>

namespace fs = std::filesystem;

namespace {

using Properties = std::map<std::string, std::string>;

// One link of class/block after resolving; scan() fills it in before any attributes beyond the
// device number are turned into a BlockDevice.
struct Entry {
    std::string name;
    fs::path dir;     // the device's own folder under <root>/sys/devices
    fs::path relPath; // the same, relative to <root>/sys
    uint32_t major = 0;
    uint32_t minor = 0;
};

template <class T>
std::optional<T> parseNumber(std::string_view text)
{
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "12" gives 12, while "12k", "+12" and a value too large
    // for T give nothing.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::string attr(const fs::path& dir, const char* name)
{
    return TextFile::attribute((dir / name).string());
}

// The list is built before the choice, so all candidates are read; their order only sets which one
// wins.
std::string firstOf(std::initializer_list<std::string> candidates)
{
    for (const auto& c : candidates)
        if (!c.empty())
            return c;
    return {};
}

std::string udev(const Properties& p, const char* key, bool encoded = false)
{
    auto it = p.find(key);
    if (it == p.end())
        return {};
    // Decoding comes before trimming, because padding spaces in an encoded value are written as
    // escapes that a trim would not see.
    return Strings::trim(encoded ? UdevDatabase::decoded(it->second) : it->second);
}

// Bus devices (virtio, PCI) keep a numeric vendor id where SCSI devices keep a name.
std::string vendorName(const fs::path& deviceDir)
{
    std::string v = attr(deviceDir, "vendor");
    // So 0x1af4 yields an empty name and lets the caller's list move on, while ATA is kept.
    bool numericId = Strings::hasPrefix(v, "0x") && v.size() > 2
        && v.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos;
    return numericId ? std::string() : v;
}

// The size attribute counts 512-byte units whatever the sector size.
std::optional<uint64_t> sizeInBytes(const fs::path& dir)
{
    auto units = parseNumber<uint64_t>(attr(dir, "size"));
    // The limit keeps the multiplication from wrapping around. A size of 2048 units gives 1048576
    // bytes.
    if (!units || *units > std::numeric_limits<uint64_t>::max() / 512)
        return std::nullopt;
    return *units * 512;
}

uint32_t logicalBlockSize(const fs::path& diskDir)
{
    auto size = parseNumber<uint32_t>(attr(diskDir / "queue", "logical_block_size"));
    // Only a power of two from 512 to 65536 is taken: 4096 & 4095 is 0 and passes, while 3000 or
    // text that is no number falls back to 512.
    if (!size || *size < 512 || *size > 65536 || (*size & (*size - 1)) != 0)
        return 512;
    return *size;
}

BlockDevice::Bus busFromUdev(const std::string& idBus)
{
    if (idBus == "ata")
        return BlockDevice::Bus::Sata;
    if (idBus == "usb")
        return BlockDevice::Bus::Usb;
    if (idBus == "scsi")
        return BlockDevice::Bus::Scsi;
    if (idBus == "ieee1394")
        return BlockDevice::Bus::FireWire;
    if (idBus == "nvme")
        return BlockDevice::Bus::Nvme;
    return BlockDevice::Bus::Unknown;
}

// Where the device sits in the sysfs device tree tells the bus when udev does not.
BlockDevice::Bus busFromPath(const fs::path& relPath)
{
    bool usb = false, nvme = false, mmc = false, ata = false, virtio = false, scsi = false;
    // The flags are gathered over the whole path first; the order of the tests below, not the
    // order of the folders, then decides.
    for (const auto& part : relPath) {
        std::string c = part.string();
        usb |= Strings::hasPrefix(c, "usb");
        nvme |= c == "nvme" || c == "nvme-subsystem";
        mmc |= c == "mmc_host";
        ata |= Strings::hasPrefix(c, "ata");
        virtio |= Strings::hasPrefix(c, "virtio");
        scsi |= Strings::hasPrefix(c, "target");
    }
    // A USB disk also has a SCSI host and target on its path, so the outermost bus wins.
    if (usb)
        return BlockDevice::Bus::Usb;
    if (nvme)
        return BlockDevice::Bus::Nvme;
    if (mmc)
        return BlockDevice::Bus::SecureDigital;
    // The path of a SATA disk holds both an ata1 and a target0:0:0 folder, so ata has to be tested
    // before scsi. The same goes for virtio, whose SCSI disks have a target folder too.
    if (ata)
        return BlockDevice::Bus::Sata;
    if (virtio)
        return BlockDevice::Bus::Virtio;
    if (scsi)
        return BlockDevice::Bus::Scsi;
    return BlockDevice::Bus::Unknown;
}

// Gives nothing for a device that is not to be listed, which also drops its partitions in scan().
std::optional<BlockDevice> readDisk(const Entry& e, const UdevDatabase& udevDb)
{
    BlockDevice d;
    d.name = e.name;
    d.wholeDisk = e.name;
    d.major = e.major;
    d.minor = e.minor;
    Properties p = udevDb.properties(e.major, e.minor);

    // The loop, dm and md folders are tested before the bus: these devices live under
    // devices/virtual/ and would otherwise be dropped by the rule at the end of this chain.
    if (fs::exists(e.dir / "loop")) {
        d.bus = BlockDevice::Bus::Loop;
        d.backingFile = attr(e.dir / "loop", "backing_file");
        // Without a backing file nothing is attached to the loop device.
        if (d.backingFile.empty())
            return std::nullopt;
    } else if (fs::exists(e.dir / "dm")) {
        d.bus = BlockDevice::Bus::DeviceMapper;
        d.mapperName = firstOf({attr(e.dir / "dm", "name"), udev(p, "DM_NAME")});
    } else if (fs::exists(e.dir / "md")) {
        d.bus = BlockDevice::Bus::Raid;
        d.mapperName = firstOf({udev(p, "MD_DEVNAME"), e.name});
    } else {
        d.bus = busFromUdev(udev(p, "ID_BUS"));
        if (d.bus == BlockDevice::Bus::Unknown)
            d.bus = busFromPath(e.relPath);
        // Memory and network devices (ram, zram, nbd) hold nothing to recover from.
        if (d.bus == BlockDevice::Bus::Unknown && Strings::hasPrefix(e.relPath.string(), "devices/virtual/"))
            return std::nullopt;
    }

    auto size = sizeInBytes(e.dir);
    // A card reader without a card reports size 0 and is left out here.
    if (!size || *size == 0)
        return std::nullopt;
    d.sizeBytes = *size;
    d.logicalBlockSize = logicalBlockSize(e.dir);
    // Any value other than 0 counts as read-only, while removable needs an explicit 1.
    d.readOnly = attr(e.dir, "ro") != "0";
    d.removable = attr(e.dir, "removable") == "1";

    fs::path dev = e.dir / "device";
    // The encoded udev value goes first because it keeps the spaces that the plain one replaces
    // with underscores; sysfs is the last resort.
    d.vendor = firstOf({udev(p, "ID_VENDOR_ENC", true), udev(p, "ID_VENDOR"), vendorName(dev)});
    d.model = firstOf({udev(p, "ID_MODEL_ENC", true), udev(p, "ID_MODEL"), udev(p, "ID_NAME"), attr(dev, "model"),
        attr(dev, "name")});
    d.revision = firstOf({udev(p, "ID_REVISION"), attr(dev, "rev"), attr(dev, "firmware_rev"), attr(dev, "fwrev")});
    d.serial = firstOf({udev(p, "ID_SERIAL_SHORT"), attr(dev, "serial"), attr(e.dir, "serial")});
    d.partitionTableType = udev(p, "ID_PART_TABLE_TYPE");
    return d;
}

std::optional<BlockDevice> readPartition(const Entry& e, const BlockDevice& disk, const UdevDatabase& udevDb)
{
    auto number = parseNumber<uint32_t>(attr(e.dir, "partition"));
    auto size = sizeInBytes(e.dir);
    if (!number || !size || *size == 0)
        return std::nullopt;
    // The copy carries over the facts shared with the disk, such as wholeDisk, bus, model, serial
    // and block size. A new field of BlockDevice that differs per partition must be overwritten
    // below.
    BlockDevice d = disk;
    d.name = e.name;
    d.major = e.major;
    d.minor = e.minor;
    d.isPartition = true;
    d.partitionNumber = *number;
    d.sizeBytes = *size;
    d.readOnly = attr(e.dir, "ro") != "0";
    // The copied value describes the disk's own table, not this partition.
    d.partitionTableType.clear();
    Properties p = udevDb.properties(e.major, e.minor);
    d.partitionScheme = udev(p, "ID_PART_ENTRY_SCHEME");
    d.partitionType = udev(p, "ID_PART_ENTRY_TYPE");
    return d;
}

} // namespace

SysfsBlockDevices::Scan SysfsBlockDevices::scan() const
{
    Scan result;
    std::error_code ec;
    // Resolved up front because the entries are resolved too and lexically_relative compares only
    // the path text: with a link left in the root, entries would seem to lie outside sysDir.
    fs::path sysDir = fs::canonical(fs::path(root_) / "sys", ec);
    fs::directory_iterator it;
    if (!ec)
        it = fs::directory_iterator(sysDir / "class" / "block", ec);
    if (ec) {
        result.status = ec.value();
        return result;
    }

    std::vector<Entry> disks, partitions;
    std::map<fs::path, size_t> diskByDir;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        Entry e;
        e.name = it->path().filename().string();
        std::error_code linkError;
        // The entries of class/block are links; their targets show the place in the device tree
        // and, for a partition, the disk's folder.
        e.dir = fs::canonical(it->path(), linkError);
        if (linkError)
            continue;
        // A link that leaves the tree does not describe this system.
        e.relPath = e.dir.lexically_relative(sysDir);
        // With /sys as the base, a target of /tmp/x becomes ../tmp/x, whose first part gives it
        // away.
        if (e.relPath.empty() || *e.relPath.begin() == "..")
            continue;
        auto number = DeviceNumber::parse(attr(e.dir, "dev"));
        if (!number || attr(e.dir, "hidden") == "1")
            continue;
        e.major = number->major;
        e.minor = number->minor;
        if (fs::exists(e.dir / "partition")) {
            partitions.push_back(std::move(e));
        } else {
            // The size before the push is the index this entry is about to get, and e.dir has to
            // be read before the move. An index stays right when the vector grows, as a pointer
            // would not.
            diskByDir[e.dir] = disks.size();
            disks.push_back(std::move(e));
        }
    }

    UdevDatabase udevDb(root_);
    std::map<std::string, BlockDevice> accepted; // by name
    // Points into disks, which must not change from here on.
    std::vector<const Entry*> order;
    for (const auto& e : disks)
        if (auto d = readDisk(e, udevDb)) {
            accepted.emplace(e.name, std::move(*d));
            order.push_back(&e);
        }
    // By number, sda (8:0) comes before sdb (8:16) whatever order the folder listing gave.
    std::sort(order.begin(), order.end(),
        [](const Entry* a, const Entry* b) { return std::tie(a->major, a->minor) < std::tie(b->major, b->minor); });

    // A partition's folder lies inside its disk's.
    std::map<std::string, std::vector<BlockDevice>> partitionsOf;
    for (const auto& e : partitions) {
        auto owner = diskByDir.find(e.dir.parent_path());
        if (owner == diskByDir.end())
            continue;
        auto disk = accepted.find(disks[owner->second].name);
        // The disk was turned away by readDisk, so there is no record to build the partition from.
        if (disk == accepted.end())
            continue;
        if (auto d = readPartition(e, disk->second, udevDb))
            partitionsOf[disk->first].push_back(std::move(*d));
    }

    for (const Entry* e : order) {
        result.devices.push_back(accepted.at(e->name));
        auto& parts = partitionsOf[e->name];
        // Sorting by number puts sda2 before sda10, which a sort by name would reverse; the minor
        // number settles ties.
        std::sort(parts.begin(), parts.end(), [](const BlockDevice& a, const BlockDevice& b) {
            return std::tie(a.partitionNumber, a.minor) < std::tie(b.partitionNumber, b.minor);
        });
        for (auto& p : parts)
            result.devices.push_back(std::move(p));
    }
    return result;
}
