#pragma once

#include "FileCheck.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

struct ScanContext;

// Every validator class in the order the carving loop asks them: ascending first byte, the
// ISO media formats last. This is the only place that knows the order.
class ValidatorRegistry {
public:
    using Maker = std::unique_ptr<FileCheck> (*)(const std::string& mountPath, ScanContext& context);

    struct Entry {
        std::string_view className;
        uint32_t firstByteOfHeader;
        std::string_view parentKey;
        // Makes the validator for one carving run; null for a class not built yet.
        Maker make;
    };

    static std::span<const Entry> entries();
    // nullptr when no class has that name.
    static const Entry* find(std::string_view className);
};
