/*
 * Holds the constant table that ties a validator's class name to the folder its finds go to and to
 * two Volume fields of that type, and answers lookups in it. The fields are stored as pointers to
 * members, so one table serves whichever Volume the caller applies them to: with the GIF row,
 * volume.*row.folder is volume.dirGif. Callers either go through the rows in table order or look
 * one up by class name.
 */
#include "PhotoTypeFolders.h"

#include "Volume.h"

#include <algorithm>
#include <array>

namespace {

using V = Volume;

// The class name is the key and has to stay unique, because find stops at the first match; the
// extension cannot serve as one, since two rows have "raw". The array size must equal the number
// of rows: a row too many does not compile, while a row too few leaves a last entry with empty
// names and null member pointers, which rows would hand out like the others.
const std::array<PhotoTypeFolders::Row, 39> kRows = {{
    {"MpgFileCheck", "MPG Files", "mpg", &V::mpgFileSelectionFlag, &V::dirMpg, false},
    {"MrwFileCheck", "MRW Files", "mrw", &V::mrwFileSelectionFlag, &V::dirMrw, false},
    {"AmrFileCheck", "AMR Files", "amr", &V::amrFileSelectionFlag, &V::dirAmr, false},
    {"RaFileCheck", "RA Files", "ra", &V::raFileSelectionFlag, &V::dirRa, false},
    {"RmFileCheck", "RM Files", "rm", &V::rmFileSelectionFlag, &V::dirRm, false},
    {"PsdFileCheck", "PSD Files", "psd", &V::psdFileSelectionFlag, &V::dirPsd, false},
    {"BmpFileCheck", "BMP Files", "bmp", &V::bmpFileSelectionFlag, &V::dirBmp, false},
    {"RafFileCheck", "RAF Files", "raf", &V::rafFileSelectionFlag, &V::dirRaf, true},
    {"X3fFileCheck", "X3F Files", "x3f", &V::x3fFileSelectionFlag, &V::dirX3f, true},
    {"AifFileCheck", "AIFF Files", "aiff", &V::aifFileSelectionFlag, &V::dirAif, false},
    {"GifFileCheck", "GIF Files", "gif", &V::gifFileSelectionFlag, &V::dirGif, false},
    {"Mp3FileCheck", "MP3 Files", "mp3", &V::mp3FileSelectionFlag, &V::dirMp3, false},
    {"ArwFileCheck", "ARW Files", "arw", &V::arwFileSelectionFlag, &V::dirArw, true},
    {"Sr2FileCheck", "SR2 Files", "sr2", &V::sr2FileSelectionFlag, &V::dirSr2, true},
    {"KdcFileCheck", "Kodak KDC Files", "kdc", &V::kdcFileSelectionFlag, &V::dirKdc, false},
    {"K25FileCheck", "Kodak K25 Files", "k25", &V::k25FileSelectionFlag, &V::dirK25, false},
    {"DcrFileCheck", "Kodak DCR Files", "dcr", &V::dcrFileSelectionFlag, &V::dirDcr, false},
    {"PefFileCheck", "PEF Files", "pef", &V::pefFileSelectionFlag, &V::dirPef, true},
    {"DngFileCheck", "DNG Files", "dng", &V::dngFileSelectionFlag, &V::dirDng, true},
    {"Cr2FileCheck", "CR2 Files", "cr2", &V::cr2FileSelectionFlag, &V::dirCr2, true},
    {"NefFileCheck", "NEF Files", "nef", &V::nefFileSelectionFlag, &V::dirNef, true},
    {"TiffFileCheck", "TIFF Files", "tiff", &V::tiffFileSelectionFlag, &V::dirTiff, false},
    {"OrfFileCheck", "ORF Files", "orf", &V::orfFileSelectionFlag, &V::dirOrf, true},
    {"RawPanasonicFileCheck", "Panasonic Files", "raw", &V::rawPanasonicFileSelectionFlag, &V::dirRawPanasonic, true},
    {"LeicaFileCheck", "Leica Files", "raw", &V::leicaFileSelectionFlag, &V::dirLeica, true},
    {"ThreefrFileCheck", "Hasselblad Files", "3fr", &V::threeFrFileSelectionFlag, &V::dirThreeFR, false},
    {"CrwFileCheck", "CRW Files", "crw", &V::crwFileSelectionFlag, &V::dirCrw, true},
    {"MidFileCheck", "MID Files", "mid", &V::midFileSelectionFlag, &V::dirMid, false},
    {"AviFileCheck", "AVI Files", "avi", &V::aviFileSelectionFlag, &V::dirAvi, false},
    {"WavFileCheck", "WAV Files", "wav", &V::wavFileSelectionFlag, &V::dirWav, false},
    {"PngFileCheck", "PNG Files", "png", &V::pngFileSelectionFlag, &V::dirPng, false},
    {"JpgFileCheck", "JPG Files", "jpg", &V::jpgFileSelectionFlag, &V::dirJpg, false},
    {"MovFileCheck", "MOV Files", "mov", &V::movFileSelectionFlag, &V::dirMov, false},
    {"Mp4FileCheck", "MP4 Files", "mp4", &V::mp4FileSelectionFlag, &V::dirMp4, false},
    {"M4aFileCheck", "M4A Files", "m4a", &V::m4aFileSelectionFlag, &V::dirM4a, false},
    {"M4bFileCheck", "M4B Files", "m4b", &V::m4bFileSelectionFlag, &V::dirM4b, false},
    {"M4vFileCheck", "M4V Files", "m4v", &V::m4vFileSelectionFlag, &V::dirM4v, false},
    {"ThreeGpFileCheck", "3GP Files", "3gp", &V::threeGpFileSelectionFlag, &V::dirThreeGP, false},
    {"ThreeGTwoFileCheck", "3G2 Files", "3g2", &V::threeGTwoFileSelectionFlag, &V::dirThreeGTwo, false},
}};

} // namespace

// The span looks into static storage, so it stays valid while the program runs and the caller owns
// nothing.
std::span<const PhotoTypeFolders::Row> PhotoTypeFolders::rows()
{
    return kRows;
}

// Compares whole names, case included, one row after another: "JpgFileCheck" gives the row with
// folder "JPG Files", "jpgFileCheck" gives nullptr. The pointer leads into the table itself and
// must not be freed.
const PhotoTypeFolders::Row* PhotoTypeFolders::find(std::string_view className)
{
    auto it = std::find_if(kRows.begin(), kRows.end(), [&](const Row& r) { return r.className == className; });
    return it == kRows.end() ? nullptr : &*it;
}
