#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// How the name of a node becomes the name of what saving creates for it. Names come from the
// disk being recovered, so nothing in them may name another place: a name is always one
// path component, never "." or "..", never empty, without a NUL and within the target's
// length limit.
class SavedNames {
public:
    struct Rules {
        // "/" becomes ":" (an HFS+ target shows it as "/") instead of "_".
        bool canSaveSlashes = false;
        // vfat, exfat and ntfs: the characters they reject (control characters and
        // \ : * ? " < > |) become "_" as well.
        bool restrictedCharacters = false;
        // The longest name the target takes, in bytes of UTF-8.
        size_t maxBytes = 255;
    };

    // The name as it is saved: "/" as the rules say, NUL as "_", the rejected characters,
    // then "." as "_.", ".." as "_..", "" as "Untitled"; in UTF-8, unpaired surrogates as
    // U+FFFD.
    static std::string mapped(std::u16string_view name, const Rules& rules);

    // The name to try after `taken` names were found taken: "_" inserted `taken` times
    // before the last "." (at the end of a name without one): a.jpg, a_.jpg, a__.jpg;
    // x.tar.gz, x.tar_.gz. Past kMostUnderscores the names are numbered instead
    // (a_33.jpg), so that a folder of many equal names still finds free ones. The result
    // is cut to maxBytes at a character boundary, keeping the extension (the text from the
    // last ".") unless that takes more than half of the room; empty when nothing fits.
    static std::string candidate(const std::string& mapped, uint32_t taken, size_t maxBytes);

    static constexpr uint32_t kMostUnderscores = 32;

    // The first bytes of a UTF-8 text up to at most maxBytes, not splitting a character.
    static std::string_view cutUtf8(std::string_view text, size_t maxBytes);
};
