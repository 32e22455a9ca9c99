#pragma once

#include "Sig.h"

#include <memory>

// A Sig with every archived field set to a value that tells it apart.
std::shared_ptr<Sig> sampleSig();
// Every field but extraExts is the same.
void expectSameFields(const Sig& actual, const Sig& expected);

#include "Archivable.h"
#include "UnarchiveResult.h"
#include "Value.h"

#include <functional>
#include <ostream>
#include <string>

// Archives root and reads it back with the catalogue classes registered.
UnarchiveResult archiveRoundTrip(const Value& root);

// An object that stands in an archive under any class name with any keys, to forge what
// a damaged or hostile catalogue file holds.
class ForgedRecord : public Archivable {
public:
    ForgedRecord(std::string name, std::function<void(KeyedArchiver&)> write)
        : name_(std::move(name)), write_(std::move(write))
    {
    }
    std::string className() const override { return name_; }
    void encodeWithCoder(KeyedArchiver& coder) const override { write_(coder); }

private:
    std::string name_;
    std::function<void(KeyedArchiver&)> write_;
};

// One damaged object: how it is written, and what the refusal must name.
struct ForgedCase {
    const char* name;
    std::function<void(KeyedArchiver&)> write;
    const char* error;
    friend void PrintTo(const ForgedCase& c, std::ostream* os) { *os << c.name; }
};

// Reading root back must refuse the whole archive with an error that names error.
void expectRefused(const Value& root, const char* error);
