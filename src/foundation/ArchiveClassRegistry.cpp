/*
 * Keeps one process-wide map from class name to decoder, guarded by a mutex for both registration
 * and lookup.
 */
#include "ArchiveClassRegistry.h"

#include <map>
#include <mutex>

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, ArchiveClassRegistry::Decoder> decoders;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void ArchiveClassRegistry::registerClass(const std::string& className, Decoder decoder)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.decoders[className] = std::move(decoder);
}

ArchiveClassRegistry::Decoder ArchiveClassRegistry::decoderForClass(const std::string& className)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // The decoder is returned as a copy, so the caller runs it after the lock is released and may
    // use the registry from within it.
    auto it = r.decoders.find(className);
    return it != r.decoders.end() ? it->second : Decoder();
}
