/*
 * Nil is exempt from the type check, so an absent field does not fail the archive.
 */
#include "CatalogueStrings.h"

#include "KeyedUnarchiver.h"

std::string decodeCatalogueString(KeyedUnarchiver& coder, const std::string& key)
{
    Value value = coder.decodeObjectForKey(key);
    if (!value.isNil() && !value.isString())
        coder.failWithError("\"" + key + "\" of a catalogue entry is not a string");
    return value.string();
}
