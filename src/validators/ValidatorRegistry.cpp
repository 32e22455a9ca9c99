/*
 * Keeps one constant table that ties each validator's name, first byte and key to a function that
 * builds it. No validator exists until a caller invokes a row's make with the mount path and scan
 * context, and the caller then owns the result. entries gives the whole table in its order, while
 * find picks one row by class name.
 */
#include "ValidatorRegistry.h"

#include "AifFileCheck.h"
#include "AmrFileCheck.h"
#include "ArwFileCheck.h"
#include "AviFileCheck.h"
#include "BmpFileCheck.h"
#include "Cr2FileCheck.h"
#include "CrwFileCheck.h"
#include "DcrFileCheck.h"
#include "DngFileCheck.h"
#include "GifFileCheck.h"
#include "JpgFileCheck.h"
#include "K25FileCheck.h"
#include "KdcFileCheck.h"
#include "LeicaFileCheck.h"
#include "M4aFileCheck.h"
#include "M4bFileCheck.h"
#include "M4vFileCheck.h"
#include "MidFileCheck.h"
#include "MovFileCheck.h"
#include "Mp3FileCheck.h"
#include "Mp4FileCheck.h"
#include "MpgFileCheck.h"
#include "MrwFileCheck.h"
#include "NefFileCheck.h"
#include "OrfFileCheck.h"
#include "PefFileCheck.h"
#include "PngFileCheck.h"
#include "PsdFileCheck.h"
#include "RaFileCheck.h"
#include "RafFileCheck.h"
#include "RawPanasonicFileCheck.h"
#include "RmFileCheck.h"
#include "Sr2FileCheck.h"
#include "ThreeGTwoFileCheck.h"
#include "ThreeGpFileCheck.h"
#include "ThreefrFileCheck.h"
#include "TiffFileCheck.h"
#include "WavFileCheck.h"
#include "X3fFileCheck.h"

#include <algorithm>
#include <array>

namespace {

// Each instance has the plain function signature of Maker, so its address fits in a table row.
// Check must derive from FileCheck and have a constructor taking the path and the context. Classes
// such as TiffFileCheck keep the context by reference, so it must outlive the validator.
template <class Check>
std::unique_ptr<FileCheck> make(const std::string& mountPath, ScanContext& context)
{
    return std::make_unique<Check>(mountPath, context);
}

// The classes that size a file from its header alone and keep neither path nor reader.
template <class Check>
std::unique_ptr<FileCheck> makeHeaderOnly(const std::string&, ScanContext&)
{
    // The unused parameters stay in the signature so that these classes fit the same Maker type.
    return std::make_unique<Check>();
}

// The size must match the rows: one row too many does not compile, one too few leaves an empty
// entry with a null make at the end. The byte and key repeat what the class returns itself, as
// 0x49 and "tiff" do for TiffFileCheck, so change both together. Sixteen rows share 0x49, so the
// byte alone does not identify a class. Nor does it cover all that a class accepts: X3fFileCheck
// stands under 0x46, yet its isFile also takes a TIFF whose Make begins "SIGMA".
const std::array<ValidatorRegistry::Entry, 39> kEntries = {{
    {"MpgFileCheck", 0x00, "mpg", make<MpgFileCheck>},
    {"MrwFileCheck", 0x00, "mrw", make<MrwFileCheck>},
    {"AmrFileCheck", 0x23, "amr", make<AmrFileCheck>},
    {"RaFileCheck", 0x2E, "ra", make<RaFileCheck>},
    {"RmFileCheck", 0x2E, "rm", make<RmFileCheck>},
    {"PsdFileCheck", 0x38, "psd", make<PsdFileCheck>},
    {"BmpFileCheck", 0x42, "bmp", makeHeaderOnly<BmpFileCheck>},
    {"RafFileCheck", 0x46, "raf", make<RafFileCheck>},
    {"X3fFileCheck", 0x46, "x3f", make<X3fFileCheck>},
    {"AifFileCheck", 0x46, "aif", make<AifFileCheck>},
    {"GifFileCheck", 0x47, "gif", make<GifFileCheck>},
    {"Mp3FileCheck", 0x49, "mp3", make<Mp3FileCheck>},
    {"ArwFileCheck", 0x49, "arw", make<ArwFileCheck>},
    {"Sr2FileCheck", 0x49, "sr2", make<Sr2FileCheck>},
    {"KdcFileCheck", 0x49, "kdc", make<KdcFileCheck>},
    {"K25FileCheck", 0x49, "k25", make<K25FileCheck>},
    {"DcrFileCheck", 0x49, "dcr", make<DcrFileCheck>},
    {"PefFileCheck", 0x49, "pef", make<PefFileCheck>},
    {"DngFileCheck", 0x49, "dng", make<DngFileCheck>},
    {"Cr2FileCheck", 0x49, "cr2", make<Cr2FileCheck>},
    {"NefFileCheck", 0x49, "nef", make<NefFileCheck>},
    {"TiffFileCheck", 0x49, "tiff", make<TiffFileCheck>},
    {"OrfFileCheck", 0x49, "orf", make<OrfFileCheck>},
    {"RawPanasonicFileCheck", 0x49, "raw", make<RawPanasonicFileCheck>},
    {"LeicaFileCheck", 0x49, "lei", make<LeicaFileCheck>},
    {"ThreefrFileCheck", 0x49, "3fr", make<ThreefrFileCheck>},
    {"CrwFileCheck", 0x49, "crw", make<CrwFileCheck>},
    {"MidFileCheck", 0x4D, "mid", make<MidFileCheck>},
    {"AviFileCheck", 0x52, "avi", makeHeaderOnly<AviFileCheck>},
    {"WavFileCheck", 0x52, "wav", makeHeaderOnly<WavFileCheck>},
    {"PngFileCheck", 0x89, "png", make<PngFileCheck>},
    {"JpgFileCheck", 0xFF, "jpg", make<JpgFileCheck>},
    {"MovFileCheck", 0x00, "mov", make<MovFileCheck>},
    {"Mp4FileCheck", 0x00, "mp4", make<Mp4FileCheck>},
    {"M4aFileCheck", 0x00, "m4a", make<M4aFileCheck>},
    {"M4bFileCheck", 0x00, "m4b", make<M4bFileCheck>},
    {"M4vFileCheck", 0x00, "m4v", make<M4vFileCheck>},
    {"ThreeGpFileCheck", 0x00, "3gp", make<ThreeGpFileCheck>},
    {"ThreeGTwoFileCheck", 0x00, "3g2", make<ThreeGTwoFileCheck>},
}};

} // namespace

std::span<const ValidatorRegistry::Entry> ValidatorRegistry::entries()
{
    // The span views the table without copying it; the table has static storage, so the span and
    // pointers into it stay valid while the program runs.
    return kEntries;
}

const ValidatorRegistry::Entry* ValidatorRegistry::find(std::string_view className)
{
    // The match is exact and case-sensitive, and the scan stops at the first row that fits.
    auto it = std::find_if(kEntries.begin(), kEntries.end(), [&](const Entry& e) { return e.className == className; });
    // The result points at the table's own row, so the caller must not delete it.
    return it == kEntries.end() ? nullptr : &*it;
}
