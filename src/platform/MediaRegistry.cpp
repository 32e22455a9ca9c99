/*
 * Hands out one shared registry, built on the first call.
 */
#include "MediaRegistry.h"

#include "LinuxMediaRegistry.h"

const MediaRegistry& MediaRegistry::system()
{
    static const LinuxMediaRegistry registry("/");
    return registry;
}
