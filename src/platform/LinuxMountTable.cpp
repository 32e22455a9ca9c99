/*
 * Reads this process's mountinfo text and turns each usable line into a mount with its device
 * number, paths, type and source. Lines are split at spaces first and unescaped only afterwards,
 * since a resolved space would otherwise break a path into two fields.
 */
#include "LinuxMountTable.h"

#include "DeviceNumber.h"
#include "TextFile.h"

#include <cerrno>

namespace {
// Far above the tens of thousands of mounts a busy container host shows.
constexpr size_t kMaxMountinfoBytes = 16 * 1024 * 1024;

std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

} // namespace

std::string LinuxMountTable::unescape(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        // Only a backslash with three octal digits after it is an escape: \040 gives 0*64 + 4*8 +
        // 0 = 32, a space. Values over 255, such as \400, do not fit a byte and are kept as
        // written.
        if (field[i] == '\\' && i + 3 < field.size()) {
            auto octal = [](char c) { return c >= '0' && c <= '7'; };
            if (octal(field[i + 1]) && octal(field[i + 2]) && octal(field[i + 3])) {
                int v = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
                if (v <= 0xFF) {
                    out.push_back(static_cast<char>(v));
                    i += 3;
                    continue;
                }
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

std::vector<MountTable::Mount> LinuxMountTable::parse(std::string_view mountinfo)
{
    // "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw,errors=continue":
    // six fields, optional fields up to "-", then type, source and super options.
    std::vector<Mount> result;
    while (!mountinfo.empty()) {
        size_t end = mountinfo.find('\n');
        std::string_view line = mountinfo.substr(0, end);
        mountinfo = end == std::string_view::npos ? std::string_view() : mountinfo.substr(end + 1);
        auto f = splitFields(line);
        // The optional fields vary in number, so the separator is searched for from index 6; in
        // the example it sits at 7, with the type at 8 and the source at 9.
        size_t dash = 6;
        while (dash < f.size() && f[dash] != "-")
            ++dash;
        // Without a separator dash ends at or past the field count, so this also skips such lines.
        if (f.size() < 6 || dash + 2 >= f.size())
            continue;
        auto number = DeviceNumber::parse(f[2]);
        if (!number)
            continue;
        Mount m;
        m.major = number->major;
        m.minor = number->minor;
        m.root = unescape(f[3]);
        m.mountPoint = unescape(f[4]);
        m.fileSystemType = unescape(f[dash + 1]);
        m.source = unescape(f[dash + 2]);
        result.push_back(std::move(m));
    }
    return result;
}

MountTable::Mounts LinuxMountTable::mounts() const
{
    Mounts m;
    auto text = TextFile::read(root_ + "/proc/self/mountinfo", kMaxMountinfoBytes);
    if (!text) {
        // A failed read must not leave a status of 0, even when errno was not set.
        m.status = errno ? errno : ENOENT;
        return m;
    }
    m.mounts = parse(*text);
    return m;
}
