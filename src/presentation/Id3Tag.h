#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The parts of an ID3v2 tag at the start of a sound file that the preview shows: the lyrics
// ("USLT") and the attached picture ("APIC"). The tag's bytes come from the disk: every frame
// is bounded by the tag's size and by the data, so nothing is read past either, and a frame
// the data cuts short gives what it holds. Layout: docs/formats/id3v2.md. Pure; any thread.
class Id3Tag {
public:
    // A synchsafe integer: the low seven bits of each of the four bytes of value, the most
    // significant byte first.
    static uint32_t mp3BitShredder(uint32_t value);

    // The first frame with the four-letter identifier, its 10-byte header included and cut
    // at the tag's end and the data's; empty when the data begins with no ID3v2 tag or the
    // tag holds no such frame.
    static std::span<const uint8_t> findFrame(std::span<const uint8_t> data, std::string_view id);
    // The text of the first "USLT" frame, after its content descriptor: text encoding 0
    // (UTF-8, or ISO-8859-1 when it is not UTF-8) up to a zero byte, or 1 (UTF-16 in the byte
    // order of its byte-order mark, the descriptor's when the text has none, the host's when
    // neither has one) up to a zero unit. Empty for other encodings and for a frame whose
    // descriptor does not end within it.
    static std::u16string lyrics(std::span<const uint8_t> data);
    // The picture bytes of the first "APIC" frame: what follows the MIME type, the picture
    // type and the description, each end looked for within 64 characters. Empty when either
    // end is not found there.
    static std::span<const uint8_t> picture(std::span<const uint8_t> data);
};
