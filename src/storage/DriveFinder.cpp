#include "DriveFinder.h"

#include "Format.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

int FindMedia(MediaIterator& iterator, const MediaRegistry& registry)
{
    iterator.clear();
    MediaRegistry::Answer answer = registry.media();
    if (answer.status != 0) {
        std::fputs(format("IOServiceGetMatchingServices returned 0x%08x\n", answer.status).c_str(), stdout);
        return answer.status;
    }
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
    FindMedia(iterator, registry);
    GetBSDPath(iterator, output);
    return 0;
}

void FindVolumeNames(Array& entries, const MountTable& table)
{
    for (const Value& item : entries.items()) {
        DictRef entry = item.dict();
        if (!entry)
            continue;
        std::string mountedPath = entry->stringForKey("Mounted Path");
        if (mountedPath.size() >= PATH_MAX)
            continue;
        MountTable::Statistics stats = table.statistics(mountedPath);
        if (stats.error != 0)
            std::fprintf(stderr, "statfs failed: %s\n", std::strerror(stats.error));

        std::string shown = entry->contains("Symlink Name") ? entry->stringForKey("Symlink Name") : mountedPath;
        size_t slash = shown.rfind('/');
        std::string name = slash == std::string::npos ? shown : shown.substr(slash + 1);
        auto add = [&](const char* key, Value value) {
            if (!entry->contains(key))
                entry->setObject(std::move(value), key);
        };
        add("Volume Name", name);
        if (stats.error != 0)
            continue;
        add("Volume Path", stats.mountedFrom);
        add("BSD Major", Value::unsignedInteger(stats.major));
        add("BSD Minor", Value::unsignedInteger(stats.minor));
        add("File System Type", stats.fileSystemType);
    }
}

void volumeList(Array& finalArrayForVolumes, const MountTable& table)
{
    std::set<std::pair<uint32_t, uint32_t>> listed;
    for (const auto& mount : table.mounts().mounts) {
        if (mount.root != "/" || !listed.insert({mount.major, mount.minor}).second)
            continue;
        finalArrayForVolumes.addObject(Dict::make({{"Mounted Path", mount.mountPoint}}));
    }
    FindVolumeNames(finalArrayForVolumes, table);
}
