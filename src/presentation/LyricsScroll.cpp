/*
 * Cuts the lyrics from the front: each next() takes up to two lines out of rest_ and prices them
 * by length, so the object runs through its text once.
 */
#include "LyricsScroll.h"

// A count of zero gives steps of no duration instead of a division by zero.
LyricsScroll::LyricsScroll(std::u16string text, double durationSeconds, size_t characterCount)
    : rest_(std::move(text)), secondsPerCharacter_(characterCount ? durationSeconds / double(characterCount) : 0)
{
}

std::optional<std::u16string> LyricsScroll::takeLine()
{
    const size_t at = rest_.find_first_of(u"\r\n");
    if (at == std::u16string::npos)
        return std::nullopt;
    std::u16string line = rest_.substr(0, at);
    // "\r\n" goes as one break; taken singly it would yield an extra empty line.
    const size_t breakLength = rest_.compare(at, 2, u"\r\n") == 0 ? 2 : 1;
    rest_.erase(0, at + breakLength);
    return line;
}

std::optional<LyricsScroll::Step> LyricsScroll::next()
{
    std::optional<std::u16string> first = takeLine();
    if (!first)
        return std::nullopt;
    Step step{std::move(*first)};
    if (std::optional<std::u16string> second = takeLine())
        step.text += u"\n" + *second;
    // The joining "\n" counts too: "ab" and "cd" make 5 characters, 2.5 seconds at 0.5 each.
    step.seconds = double(step.text.size()) * secondsPerCharacter_;
    return step;
}
