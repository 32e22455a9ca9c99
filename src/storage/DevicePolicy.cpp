#include "DevicePolicy.h"

#include "DeviceReads.h"

#include <atomic>
#include <sys/stat.h>

namespace {
std::atomic<bool> gAcceptImageFiles{false};
}

bool DevicePolicy::mayRead(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return true; // let the open report what is wrong with the path
    if (S_ISBLK(st.st_mode))
        return true;
    if (S_ISREG(st.st_mode) && gAcceptImageFiles.load())
        return true;
    return !S_ISDIR(st.st_mode) && DeviceReads::isDeviceListed(path);
}

void DevicePolicy::setAcceptImageFiles(bool accept)
{
    gAcceptImageFiles.store(accept);
}

bool DevicePolicy::acceptImageFiles()
{
    return gAcceptImageFiles.load();
}
