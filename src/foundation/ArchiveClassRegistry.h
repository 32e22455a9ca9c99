#pragma once

#include "Value.h"

#include <functional>
#include <string>

class KeyedUnarchiver;

// The decoders of the archivable classes, by the class name recorded in archives. The
// unarchiver refuses an archive that names a class registered nowhere.
class ArchiveClassRegistry {
public:
    // Reads the object the unarchiver stands on through its decode...ForKey operations; a
    // null result (or a failWithError call) refuses the whole archive.
    using Decoder = std::function<ObjectRef(KeyedUnarchiver&)>;

    // Registering a name again replaces its decoder. The built-in classes (arrays,
    // dictionaries, strings, data, null) are decoded by the unarchiver itself and cannot be
    // replaced. Meant for start-up; any thread.
    static void registerClass(const std::string& className, Decoder decoder);
    // An empty function when the name is not registered. Any thread.
    static Decoder decoderForClass(const std::string& className);
};
