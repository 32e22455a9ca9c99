#pragma once

#include <cstddef>
#include <optional>
#include <string>

// A song's lyrics shown two lines at a time, each pair for its share of the song: the time
// of a character is the duration over the text's character count, and a pair stays for its
// characters' time. A line ends at a line break ("\n", "\r\n" or "\r"); the text after the
// last line break is never shown. Pure; the caller keeps the time.
class LyricsScroll {
public:
    struct Step {
        std::u16string text; // one or two lines, joined by "\n"
        double seconds = 0;
    };

    LyricsScroll(std::u16string text, double durationSeconds, size_t characterCount);

    // The next lines and how long they stay; nullopt once no line is left.
    std::optional<Step> next();

private:
    // The text before the next line break, which is taken out with it; nullopt without one.
    std::optional<std::u16string> takeLine();

    std::u16string rest_;
    double secondsPerCharacter_ = 0;
};
