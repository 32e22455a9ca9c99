/*
 * Picks the preview kind from a file's extension and size, with Text as the fallback.
 */
#include "PreviewKind.h"

PreviewKind::Kind PreviewKind::choose(std::string_view extension, uint64_t fileSize,
    const std::set<std::string>& imageTypes, const std::set<std::string>& movieTypes)
{
    if (extension.empty() || fileSize > kMaxPreviewBytes)
        return Text;
    const std::string lower = lowerCase(extension);
    // Images are looked up first, so an extension found in both sets gives Image.
    if (imageTypes.count(lower))
        return Image;
    if (movieTypes.count(lower))
        return Movie;
    return Text;
}

std::string PreviewKind::lowerCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}
