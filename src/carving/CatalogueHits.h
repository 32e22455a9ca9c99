#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CatalogueValidation;
class Sig;
class SnapshotPair;
class Volume;
struct NewDir;

// What the catalogue method does with a hit: the check by the Sig's code, the file's length,
// its nodes (one folder per extension under Root, the validator's folder path, or the wrapper
// folder of an RTFD text) and the graphics of an RTFD text recognised among later hits.
// Every node made is appended to the snapshot at once. Scan thread only.
class CatalogueHits {
public:
    // Keys of the Volume's rtfdArray entries: graphics the RTF validator lists, then the
    // wrapper entry of their text.
    static constexpr const char* kGraphicFileName = "RTF Graphics Object Filename";
    static constexpr const char* kGraphicWidth = "RTF Graphics Object Width";
    static constexpr const char* kGraphicHeight = "RTF Graphics Object Height";
    static constexpr const char* kWrapperBlock = "RTF Graphics Wrapper Block Number";
    static constexpr const char* kWrapperFolder = "RTF Graphics Parent NDir";

    // A picture's size in points, truncated; none when its bytes do not decode as a picture
    // of the extension.
    struct PictureSize {
        int64_t width = 0;
        int64_t height = 0;
    };
    using PictureProbe = std::function<std::optional<PictureSize>(std::string_view extension,
        std::span<const uint8_t> bytes)>;

    // probe: the image libraries' decoding when empty.
    CatalogueHits(Volume& volume, CatalogueValidation& validation, SnapshotPair& fileDesc, PictureProbe probe = {});

    // Whether a file of sig's type starts at volume-relative sector atBlock. An MP3 Sig is
    // checked only at a frame sync, "ID" or "RI" (wHeaderForMP3, the sector's first two
    // bytes), and then sets bMP3SkippedOnce.
    bool runCheckForSig(Sig& sig, uint16_t wHeaderForMP3, bool& bMP3SkippedOnce, uint64_t atBlock);
    // The length of a file accepted for sig: what its validator found when it lies within
    // the area, else the Sig's maximum size; cut to the area's end from atBlock and to what
    // one extent counts.
    uint64_t sizeOf(const Sig& sig, uint64_t atBlock) const;

    // The nodes of an accepted hit.
    void addFileToListAtBlock(uint64_t atBlock, Sig& sig, SnapshotPair& fileDesc);
    // An accepted hit, as a graphic of the last RTFD text when it is one (looked for only
    // for a Sig of a group's own index, not one that shares its header), else a file; the
    // snapshot is put on disk after it.
    void addHit(uint64_t atBlock, Sig& sig, bool groupsOwnSig = true);
    // The hit as the file fileName in the wrapper folder of the last wrapper entry.
    void addRtfGraphicToListAtBlock(uint64_t atBlock, Sig& sig, const std::string& fileName, SnapshotPair& fileDesc);

    // "jpg" for JPEG, "tif" for TIFF, a short extension in lower case; none otherwise.
    static std::optional<std::string> standardSigExtensionForExtension(std::string_view extension);
    static bool isSupportedRTFGraphic(std::string_view extension);
    // Appends up to size bytes from volume-relative sector atBlock on, read 8 sectors at a
    // time by the scan read; a failed read or a stop ends it with what was read.
    void fillDataFromBlock(uint64_t atBlock, uint64_t size, std::vector<uint8_t>& data) const;

private:
    NewDir* makeNode(NewDir* parent, std::string_view name, bool folder, uint64_t size);
    NewDir* folderOfPath(const std::string& path, SnapshotPair& fileDesc);
    NewDir* childNamed(NewDir* folder, std::string_view name) const;
    void addFile(NewDir* parent, std::string_view name, uint64_t atBlock, const Sig& sig, SnapshotPair& fileDesc);
    bool addAsGraphic(uint64_t atBlock, Sig& sig);
    NewDir* lastWrapperFolder() const;

    Volume& v_;
    CatalogueValidation& validation_;
    SnapshotPair& fileDesc_;
    PictureProbe probe_;
};
