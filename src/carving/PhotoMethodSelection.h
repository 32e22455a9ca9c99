#pragma once

#include <string_view>

// Which photo validator a marked photo type (typeOfFile 1) selects: by its extension,
// compared exactly ("jpg" selects JpgFileCheck, "JPG" nothing), and for "raw" by the
// beginning of its file-type name ("Leica..." or "Panasonic...").
class PhotoMethodSelection {
public:
    // The validator's class name as ValidatorRegistry lists it; empty when the type
    // selects none (it is then neither asked of a validator nor looked up by header).
    static std::string_view validatorFor(std::string_view extension, std::string_view software);
};
