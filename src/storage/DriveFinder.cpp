/*
 * Builds two lists from system snapshots: writable media with their ancestors, and mounted file
 * systems with their names and numbers. For media, a filtered list goes from FindMedia to
 * GetBSDPath, which turns it into nested arrays. For volumes, volumeList picks one mount per
 * device number and appends bare entries, which FindVolumeNames then completes from a mount
 * snapshot of its own.
 */
#include "DriveFinder.h"

#include "Format.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

int FindMedia(MediaIterator& iterator, const MediaRegistry& registry)
{
    iterator.clear();
    MediaRegistry::Answer answer = registry.media();
    if (answer.status != 0) {
        std::fputs(format("IOServiceGetMatchingServices returned 0x%08x\n", answer.status).c_str(), stdout);
        return answer.status;
    }
    // The first property list is the medium's own, so a writable ancestor does not count. A medium
    // without properties is dropped.
    for (auto& medium : answer.media)
        if (!medium.properties.empty() && medium.properties.front()->boolForKey("Writable"))
            iterator.push_back(std::move(medium));
    return 0;
}

int GetBSDPath(const MediaIterator& iterator, Array& output)
{
    for (const auto& medium : iterator) {
        auto list = Array::make();
        for (size_t i = 0; i < medium.properties.size() && i < 5; ++i)
            list->addObject(medium.properties[i]);
        output.addObject(list);
    }
    return 0;
}

int FindMediaMain(Array& output, const MediaRegistry& registry)
{
    MediaIterator iterator;
    // The status can be ignored: a failed query leaves the iterator empty, so nothing is appended.
    FindMedia(iterator, registry);
    GetBSDPath(iterator, output);
    return 0;
}

void FindVolumeNames(Array& entries, const MountTable& table)
{
    // What statfs tells of a mount point: the file system mounted there last is the one seen.
    MountTable::Mounts snapshot = table.mounts();
    std::map<std::string, const MountTable::Mount*> visible;
    // Later mounts overwrite earlier ones at the same point. The pointers stay valid because the
    // snapshot outlives the map and is not changed.
    for (const auto& mount : snapshot.mounts)
        visible[mount.mountPoint] = &mount;

    for (const Value& item : entries.items()) {
        DictRef entry = item.dict();
        if (!entry)
            continue;
        std::string mountedPath = entry->stringForKey("Mounted Path");
        if (mountedPath.size() >= PATH_MAX)
            continue;
        auto found = visible.find(mountedPath);
        const MountTable::Mount* mount = snapshot.status == 0 && found != visible.end() ? found->second : nullptr;
        if (!mount)
            std::fprintf(stderr, "statfs failed: %s\n", std::strerror(snapshot.status != 0 ? snapshot.status : ENOENT));

        std::string shown = entry->contains("Symlink Name") ? entry->stringForKey("Symlink Name") : mountedPath;
        size_t slash = shown.rfind('/');
        std::string name = slash == std::string::npos ? shown : shown.substr(slash + 1);
        // Values already present win, so a repeated pass over the array fills only the gaps.
        auto add = [&](const char* key, Value value) {
            if (!entry->contains(key))
                entry->setObject(std::move(value), key);
        };
        add("Volume Name", name);
        if (!mount)
            continue;
        add("Volume Path", mount->source);
        add("BSD Major", Value::unsignedInteger(mount->major));
        add("BSD Minor", Value::unsignedInteger(mount->minor));
        add("File System Type", mount->fileSystemType);
    }
}

void volumeList(Array& finalArrayForVolumes, const MountTable& table)
{
    // One entry per file system: the mount of its whole tree where there is one, else its
    // first mount (a bind of a folder whose original mount is gone).
    MountTable::Mounts all = table.mounts();
    std::map<std::pair<uint32_t, uint32_t>, size_t> chosen;
    for (size_t i = 0; i < all.mounts.size(); ++i) {
        const auto& m = all.mounts[i];
        // Holds the index of the mount chosen so far. If one file system has mounts 0, 1 and 2
        // with roots "/data", "/" and "/", the choice moves from 0 to 1 and stays there.
        auto [it, first] = chosen.try_emplace({m.major, m.minor}, i);
        if (!first && all.mounts[it->second].root != "/" && m.root == "/")
            it->second = i;
    }
    // Walks the mounts again, not the map, to keep mount order instead of device number order.
    for (size_t i = 0; i < all.mounts.size(); ++i) {
        const auto& m = all.mounts[i];
        if (chosen.at({m.major, m.minor}) == i)
            finalArrayForVolumes.addObject(Dict::make({{"Mounted Path", m.mountPoint}}));
    }
    FindVolumeNames(finalArrayForVolumes, table);
}
