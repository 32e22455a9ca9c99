/*
 * Decodes a FAT directory entry from its raw bytes, sorts it by name and attribute bits, and
 * builds the name shown for it. Multi-byte fields are read as little-endian at fixed offsets.
 */
#include "FatDirectoryEntry.h"

#include "ByteReaders.h"
#include "CodePage437.h"
#include "Utf16.h"

#include <algorithm>

namespace {

enum : uint8_t {
    kSystem = 0x04,
    kVolumeLabel = 0x08,
    kDirectory = 0x10,
    kUnusedBits = 0xC0,
};

std::u16string decoded(std::span<const uint8_t> bytes)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (std::optional<std::u16string> utf8 = Utf16::fromValidUtf8(text))
        return *utf8;
    return CodePage437::toUtf16(bytes);
}

} // namespace

FatDirectoryEntry FatDirectoryEntry::read(std::span<const uint8_t> bytes)
{
    FatDirectoryEntry e;
    // Too few bytes give an entry of zeros, which kind() reports as End.
    if (bytes.size() < kSize)
        return e;
    const uint8_t* b = bytes.data();
    std::copy_n(b, 8, e.name);
    std::copy_n(b + 8, 3, e.extension);
    e.attributes = b[11];
    e.createTime = readLE16(b + 14);
    e.createDate = readLE16(b + 16);
    e.firstClusterHigh = readLE16(b + 20);
    e.writeDate = readLE16(b + 24);
    e.firstClusterLow = readLE16(b + 26);
    e.fileSize = readLE32(b + 28);
    return e;
}

FatDirectoryEntry::Kind FatDirectoryEntry::kind() const
{
    // Deleted entries have no case of their own here: they go on to the attribute test and come
    // out as File or Folder.
    if (name[0] == '.' && (name[1] == '.' || name[1] == ' '))
        return Kind::Dots;
    if (name[0] == 0)
        return Kind::End;
    // A long-name piece (0x0F) has the system and volume-label bits set.
    if (attributes & (kSystem | kVolumeLabel | kUnusedBits))
        return Kind::NoNode;
    return attributes & kDirectory ? Kind::Folder : Kind::File;
}

std::u16string FatDirectoryEntry::nodeName(bool folder) const
{
    uint8_t first[8];
    std::copy_n(name, 8, first);
    // The first byte is replaced before decoding, because a leading 0xE5 would change how the
    // bytes after it decode as UTF-8.
    if (deleted())
        first[0] = ' ';
    else if (first[0] == 0x05)
        first[0] = 0xE5;
    std::u16string out = decoded(first);
    if (!folder) {
        // The dot is added even when the extension is all spaces.
        out += u'.';
        out += decoded(extension);
    }
    return out;
}
