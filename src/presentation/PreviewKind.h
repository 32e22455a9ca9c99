#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

// How a file is previewed: as an image or a movie (sound included) when its extension is one
// of those kinds and the whole file, held in memory, stays below 50,000,000 bytes; else as
// the text of its first block. Pure; any thread.
class PreviewKind {
public:
    // supportedFileType's values.
    enum Kind : int32_t { Text = 0, Image = 1, Movie = 2 };
    // The largest file read whole into memory.
    static constexpr uint64_t kMaxPreviewBytes = 49'999'999;

    // extension as the name gives it (case does not count); imageTypes and movieTypes in lower
    // case, without the dot.
    static Kind choose(std::string_view extension, uint64_t fileSize, const std::set<std::string>& imageTypes,
        const std::set<std::string>& movieTypes);
    // ASCII letters in lower case; other bytes as they are.
    static std::string lowerCase(std::string_view text);
};
