#pragma once

#include "CatalogueHits.h"

#include <optional>
#include <span>
#include <string_view>

// The size in points of a picture held in memory, decoded by the image libraries (libjpeg,
// libpng, giflib, libtiff): pixels × 72 ÷ its resolution in dots per inch, 72 when it gives
// none. None when the bytes do not decode as a picture of the extension.
class PictureSizes {
public:
    static std::optional<CatalogueHits::PictureSize> of(std::string_view extension, std::span<const uint8_t> bytes);

    static std::optional<CatalogueHits::PictureSize> jpeg(std::span<const uint8_t> bytes);
    static std::optional<CatalogueHits::PictureSize> png(std::span<const uint8_t> bytes);
    static std::optional<CatalogueHits::PictureSize> gif(std::span<const uint8_t> bytes);
    static std::optional<CatalogueHits::PictureSize> tiff(std::span<const uint8_t> bytes);
};
