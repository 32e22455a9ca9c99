#pragma once

#include "SigCatalogue.h"

#include <cstdint>
#include <string>

// The checks of the add-file-type form's OK, without the form: the texts as typed, tested
// in order, the first failure giving the message of the alert ("!Error", the message, "OK")
// while the form stays open.
class NewSigForm {
public:
    static constexpr const char* kAlertTitle = "!Error";
    static constexpr const char* kAlertButton = "OK";
    static constexpr uint64_t kLargestMaximumSize = 50000; // MB
    static constexpr uint64_t kLargestOffset = 1024;

    struct Fields {
        std::string category;
        std::string software; // the file type name
        std::string extension;
        std::string header; // hexadecimal, spaces allowed anywhere
        std::string offset;
        std::string maximumSize; // MB
    };

    // What the fields give once every check passes.
    struct Entry {
        uint64_t header = 0;
        uint8_t headerLength = 0;
        uint16_t offset = 0;
        uint64_t userSize = 0;
    };

    struct Result {
        std::string message; // the first failure; empty when every check passed
        Entry entry;
        bool ok() const { return message.empty(); }
    };

    // A maximum size is a whole number from 1 to 50000; a header of spaces only is missing.
    // The name must be new in its category, and the header and offset pair new in the
    // whole catalogue.
    static Result check(const Fields& fields, const SigCatalogue& catalogue);
};
