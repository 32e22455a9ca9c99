/*
 * Chooses the validator class for a signature from its extension, and for the one extension that
 * several formats share, from the start of its software text as well.
 */
#include "PhotoMethodSelection.h"

#include <array>
#include <utility>

namespace {

// Keys are lower case without a dot and are compared exactly, so "JPG" or ".jpg" finds nothing.
const std::array<std::pair<std::string_view, std::string_view>, 37> kByExtension = {{
    {"mpg", "MpgFileCheck"},
    {"mrw", "MrwFileCheck"},
    {"amr", "AmrFileCheck"},
    {"ra", "RaFileCheck"},
    {"rm", "RmFileCheck"},
    {"psd", "PsdFileCheck"},
    {"bmp", "BmpFileCheck"},
    {"raf", "RafFileCheck"},
    {"x3f", "X3fFileCheck"},
    {"aif", "AifFileCheck"},
    {"gif", "GifFileCheck"},
    {"mp3", "Mp3FileCheck"},
    {"arw", "ArwFileCheck"},
    {"sr2", "Sr2FileCheck"},
    {"kdc", "KdcFileCheck"},
    {"k25", "K25FileCheck"},
    {"dcr", "DcrFileCheck"},
    {"pef", "PefFileCheck"},
    {"dng", "DngFileCheck"},
    {"cr2", "Cr2FileCheck"},
    {"nef", "NefFileCheck"},
    {"tif", "TiffFileCheck"},
    {"orf", "OrfFileCheck"},
    {"3fr", "ThreefrFileCheck"},
    {"crw", "CrwFileCheck"},
    {"mid", "MidFileCheck"},
    {"avi", "AviFileCheck"},
    {"wav", "WavFileCheck"},
    {"png", "PngFileCheck"},
    {"jpg", "JpgFileCheck"},
    {"mov", "MovFileCheck"},
    {"mp4", "Mp4FileCheck"},
    {"m4a", "M4aFileCheck"},
    {"m4b", "M4bFileCheck"},
    {"m4v", "M4vFileCheck"},
    {"3gp", "ThreeGpFileCheck"},
    {"3g2", "ThreeGTwoFileCheck"},
}};

} // namespace

std::string_view PhotoMethodSelection::validatorFor(std::string_view extension, std::string_view software)
{
    // This extension has no row in the table: without a known software prefix the answer is empty.
    // The prefix test is case-sensitive, and text after the prefix does not matter.
    if (extension == "raw") {
        if (software.starts_with("Leica"))
            return "LeicaFileCheck";
        if (software.starts_with("Panasonic"))
            return "RawPanasonicFileCheck";
        return {};
    }
    for (const auto& [ext, validator] : kByExtension) {
        if (ext == extension)
            return validator;
    }
    // Empty means no validator. The names returned are literals, so the views stay valid.
    return {};
}
