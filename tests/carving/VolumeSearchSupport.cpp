/*
 * Turns the tree of a finished search into a plain list of finds and holds it against the files a
 * test planted. foundFiles gathers the finds from the named type folders, and expectFound pairs
 * them with the planted files by sector and reads their bytes back through bytesAt. The two folder
 * name lists differ only in case, and asCatalogueFinds lowers the planted names to match the
 * second.
 */
#include "VolumeSearchSupport.h"

#include "CarvingRig.h"
#include "NewDirStore.h"
#include "Utf16.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>

void PrintTo(const FoundFile& f, std::ostream* os)
{
    *os << f.folder << " at " << f.sector << " of " << f.size << " bytes";
}

std::vector<FoundFile> foundFiles(const Volume& v, const std::vector<std::string>& folders)
{
    std::vector<FoundFile> out;
    for (const NewDir* folder : NewDirStore::children(v.dirRoot)) {
        const std::string name = Utf16::toUtf8(NewDirStore::fileNameView(folder));
        if (std::find(folders.begin(), folders.end(), name) == folders.end())
            continue;
        // A file without an extent is still listed, with the largest sector number, so it sorts
        // last and upsets the comparison instead of vanishing.
        for (const NewDir* file : NewDirStore::children(folder))
            out.push_back({name, file->dataExtList ? file->dataExtList->startBlock : UINT64_MAX, file->fileSize});
    }
    return out;
}

std::vector<uint8_t> bytesAt(const std::vector<uint8_t>& device, const Volume& v, const FoundFile& f)
{
    // Sectors count from the volume's start: start 10 and sector 5 at 512 bytes give byte 7680.
    const uint64_t from = (v.HPlusVolStart + f.sector) * v.u32BytesInSector;
    // Testing from first keeps the subtraction from wrapping below zero.
    if (from > device.size() || f.size > device.size() - from)
        return {};
    return {device.begin() + long(from), device.begin() + long(from + f.size)};
}

ArrayRef stillImageTypes()
{
    return selected({photoType("jpg"), photoType("png"), photoType("gif"), photoType("bmp")});
}

// Without exact, a find may be longer than the planted file, and only the planted bytes at its
// start are compared.
void expectFound(const std::vector<uint8_t>& device, const Volume& v, std::vector<FoundFile> found,
    std::vector<PlantedFile> planted, bool exact)
{
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.sector < b.sector; });
    std::sort(planted.begin(), planted.end(), [](const auto& a, const auto& b) { return a.sector < b.sector; });
    ASSERT_EQ(found.size(), planted.size()) << ::testing::PrintToString(found);
    for (size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(planted[i].folder + " at " + std::to_string(planted[i].sector));
        EXPECT_EQ(found[i].folder, planted[i].folder);
        EXPECT_EQ(found[i].sector, planted[i].sector);
        ASSERT_GE(found[i].size, planted[i].bytes.size());
        if (exact)
            EXPECT_EQ(found[i].size, planted[i].bytes.size());
        const std::vector<uint8_t> got = bytesAt(device, v, found[i]);
        // bytesAt gives nothing for a range past the device, so this stops before std::equal would
        // read beyond got.
        ASSERT_EQ(got.size(), found[i].size);
        EXPECT_TRUE(std::equal(planted[i].bytes.begin(), planted[i].bytes.end(), got.begin()));
    }
}

const std::vector<std::string> kPhotoFolders{"JPG Files", "PNG Files", "GIF Files", "BMP Files"};
const std::vector<std::string> kCatalogueFolders{"jpg files", "png files", "gif files", "bmp files"};

std::vector<PlantedFile> asCatalogueFinds(std::vector<PlantedFile> planted)
{
    for (PlantedFile& p : planted)
        std::transform(p.folder.begin(), p.folder.end(), p.folder.begin(),
            [](char c) { return char(std::tolower(c)); });
    return planted;
}
