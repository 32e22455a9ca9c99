#pragma once

#include <span>
#include <string_view>

struct NewDir;
class Volume;

// The photo method's types in the order of the checker list: each one's validator, the
// folder its files go to below Root, that folder's extension, and the Volume's selection
// flag and folder field of the type. Files of a type folder are named by its extension;
// the embedded JPEGs of camera RAW files go to "RAW Jpg Files", which is not in the table.
class PhotoTypeFolders {
public:
    struct Row {
        std::string_view className;
        std::string_view folderName;
        std::string_view extension;
        bool Volume::*selectionFlag;
        NewDir* Volume::*folder;
        // Its validator reports the JPEG preview inside a file.
        bool reportsPreview;
    };

    static constexpr std::string_view kRawJpgFolderName = "RAW Jpg Files";

    static std::span<const Row> rows();
    // nullptr when no row has that validator.
    static const Row* find(std::string_view className);
};
