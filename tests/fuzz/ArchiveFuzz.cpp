// Feeds random and mutated bytes to the keyed-archive reader, with every archivable class
// registered, as a session, snapshot or catalogue file would reach it. An archive it takes
// must archive again into one it takes and that gives the same archive once more: a file
// the program opened and saved again must open again.
#include "ArchivableClasses.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (ArchivableClasses::registerAll(), true);
    (void)registered;
    UnarchiveResult read = KeyedUnarchiver::unarchiveObjectWithData(data, size);
    if (!read.ok()) {
        if (!read.root.isNil()) {
            std::fprintf(stderr, "a refused archive gave a root\n");
            std::abort();
        }
        return 0;
    }
    std::vector<uint8_t> again = KeyedArchiver::archivedDataWithRootObject(read.root);
    UnarchiveResult reread = KeyedUnarchiver::unarchiveObjectWithData(again);
    if (!reread.ok()) {
        std::fprintf(stderr, "an archive read and written again is refused: %s\n", reread.error.c_str());
        std::abort();
    }
    if (KeyedArchiver::archivedDataWithRootObject(reread.root) != again) {
        std::fprintf(stderr, "an archive read and written again changes on the next pass\n");
        std::abort();
    }
    return 0;
}
