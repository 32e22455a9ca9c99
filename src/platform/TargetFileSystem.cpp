/*
 * Opens the folder once and asks everything of that one descriptor, so all the answers concern the
 * same folder even if its path is replaced meanwhile. Any failing call leaves known false with its
 * errno in error, and the other fields keep their defaults. kindOf then sorts the file system by
 * its magic number.
 */
#include "TargetFileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr uint64_t kExtMagic = 0xEF53;
constexpr uint64_t kBtrfsMagic = 0x9123683E;
constexpr uint64_t kXfsMagic = 0x58465342;
constexpr uint64_t kMsdosMagic = 0x4d44;
constexpr uint64_t kExfatMagic = 0x2011BAB0;
constexpr uint64_t kNtfsMagic = 0x5346544e; // the old ntfs driver
constexpr uint64_t kNtfs3Magic = 0x7366746e; // ntfs3

} // namespace

TargetFileSystem::Kind TargetFileSystem::kindOf(uint64_t magic)
{
    switch (magic) {
    case kExtMagic:
    case kBtrfsMagic:
    case kXfsMagic:
    case kHfsPlusMagic:
        return Kind::Native;
    case kMsdosMagic:
    case kExfatMagic:
    case kNtfsMagic:
    case kNtfs3Magic:
        return Kind::Restricted;
    default:
        return Kind::Other;
    }
}

TargetFileSystem TargetFileSystem::of(const std::string& folder)
{
    TargetFileSystem out;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        out.error = errno;
        return out;
    }
    struct statfs fs {};
    struct statvfs vfs {};
    struct stat st {};
    if (::fstatfs(fd, &fs) != 0 || ::fstatvfs(fd, &vfs) != 0 || ::fstat(fd, &st) != 0) {
        // Taken before close, which may overwrite errno.
        out.error = errno;
        ::close(fd);
        return out;
    }
    out.known = true;
    // f_type is a signed word on some platforms. As a 32-bit value 0x9123683E is negative and
    // would widen to 0xFFFFFFFF9123683E, matching no case; the mask keeps the low 32 bits.
    out.magic = static_cast<uint64_t>(fs.f_type) & 0xFFFFFFFFu;
    out.kind = kindOf(out.magic);
    out.hfsPlus = out.magic == kHfsPlusMagic;
    // f_bavail counts units of f_frsize, not of f_bsize, and is widened first so that the product
    // is made in 64 bits.
    out.freeBytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    out.writable = (vfs.f_flag & ST_RDONLY) == 0 && ::faccessat(fd, ".", W_OK, AT_EACCESS) == 0;
    out.nameMax = vfs.f_namemax ? vfs.f_namemax : 255;
    out.device = st.st_dev;
    ::close(fd);
    return out;
}
