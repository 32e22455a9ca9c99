#pragma once

#include "Value.h"

#include <string>

// What reading a keyed archive gives: the root object, or why the archive was refused.
// A refused archive has a nil root and a non-empty error; a nil root with no error is an
// archive of nil.
struct UnarchiveResult {
    Value root;
    std::string error;

    bool ok() const { return error.empty(); }
};
