#pragma once

#include <set>
#include <string>

// The file types the preview shows as images and as movies or sound, in lower case without
// the dot: those the image readers decode, and those of every file format the media
// framework names when it has a backend (it decides at opening whether it plays one).
namespace PreviewFileTypes {
std::set<std::string> images();
std::set<std::string> movies();
} // namespace PreviewFileTypes
