#pragma once

#include <string>

class KeyedUnarchiver;

// A string field of a catalogue archive: empty when the key is absent or nil; any other
// kind of value refuses the archive.
std::string decodeCatalogueString(KeyedUnarchiver& coder, const std::string& key);
