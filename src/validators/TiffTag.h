#pragma once

#include <cstdint>

// The tags the TIFF-family validators read (names of the TIFF, Exif and DNG standards).
// Docs: docs/formats/tiff.md.
namespace TiffTag {
inline constexpr uint16_t PanasonicPreview = 46; // a JPEG in Panasonic and Leica RAW files
inline constexpr uint16_t CanonPreviewOffset = 129; // inside a Canon maker note
inline constexpr uint16_t NewSubfileType = 254;
inline constexpr uint16_t OlympusPreviewStart = 257; // inside an Olympus settings directory
inline constexpr uint16_t OlympusPreviewLength = 258; // the same
inline constexpr uint16_t Make = 271;
inline constexpr uint16_t Model = 272;
inline constexpr uint16_t StripOffsets = 273;
inline constexpr uint16_t StripByteCounts = 279;
inline constexpr uint16_t TileOffsets = 324;
inline constexpr uint16_t TileByteCounts = 325;
inline constexpr uint16_t SubIFDs = 330;
inline constexpr uint16_t JPEGInterchangeFormat = 513;
inline constexpr uint16_t JPEGInterchangeFormatLength = 514;
inline constexpr uint16_t OlympusSettings = 8224; // inside an Olympus maker note
inline constexpr uint16_t ExifIFD = 34665;
inline constexpr uint16_t MakerNote = 37500;
inline constexpr uint16_t DNGVersion = 50706;
inline constexpr uint16_t DNGBackwardVersion = 50707;
inline constexpr uint16_t UniqueCameraModel = 50708;
inline constexpr uint16_t ColorMatrix1 = 50721;
inline constexpr uint16_t DNGPrivateData = 50740;
inline constexpr uint16_t KodakPrivate = 65001;
} // namespace TiffTag
