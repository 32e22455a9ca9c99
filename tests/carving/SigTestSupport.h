#pragma once

#include "Sig.h"

#include <memory>

// A Sig with every archived field set to a value that tells it apart.
std::shared_ptr<Sig> sampleSig();
// Every field but extraExts is the same.
void expectSameFields(const Sig& actual, const Sig& expected);

#include "ForgedRecord.h"
#include "UnarchiveResult.h"
#include "Value.h"

#include <functional>
#include <ostream>
#include <string>

// Archives root and reads it back with the catalogue classes registered.
UnarchiveResult archiveRoundTrip(const Value& root);

// One damaged object: how it is written, and what the refusal must name.
struct ForgedCase {
    const char* name;
    std::function<void(KeyedArchiver&)> write;
    const char* error;
    friend void PrintTo(const ForgedCase& c, std::ostream* os) { *os << c.name; }
};

// Reading root back must refuse the whole archive with an error that names error.
void expectRefused(const Value& root, const char* error);
