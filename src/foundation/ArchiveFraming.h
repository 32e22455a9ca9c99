#pragma once

#include "UnarchiveResult.h"
#include "Value.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The length-framed archive of session and snapshot files: a big-endian 32-bit length,
// then that many bytes of a binary keyed archive of one object.
class ArchiveFraming {
public:
    static constexpr size_t kLengthSize = 4;

    // Appends the frame of object to out. False, with out untouched, when the archive
    // does not fit a 32-bit length (or could not be written).
    static bool appendFramedArchive(std::vector<uint8_t>& out, const Value& object);

    // Reads the frame that starts at offset. When the frame lies within the buffer, offset
    // moves past it, whether or not its archive is accepted; a length that runs past the
    // end of the buffer is refused and leaves offset where it was.
    static UnarchiveResult readFramedArchive(const uint8_t* bytes, size_t length, size_t& offset);
    static UnarchiveResult readFramedArchive(const std::vector<uint8_t>& bytes, size_t& offset);
    // The same, decoding of the registered classes only those named (see KeyedUnarchiver).
    static UnarchiveResult readFramedArchive(const uint8_t* bytes, size_t length, size_t& offset,
        const std::vector<std::string>& onlyClasses);
};
