/*
 * Pins how a file extension, and for raw files the name of the type, leads to the class name of a
 * photo validator, or to an empty answer when nothing fits. The first two tests check single
 * answers. The last walks the whole registry, so an entry that no tried pair can select fails
 * under its own class name.
 */
#include "PhotoMethodSelection.h"
#include "ValidatorRegistry.h"

#include <gtest/gtest.h>

namespace {

TEST(PhotoMethodSelectionTest, ChoosesByTheExactExtension)
{
    EXPECT_EQ(PhotoMethodSelection::validatorFor("jpg", "JPEG Image"), "JpgFileCheck");
    EXPECT_EQ(PhotoMethodSelection::validatorFor("tif", ""), "TiffFileCheck");
    EXPECT_EQ(PhotoMethodSelection::validatorFor("JPG", "JPEG Image"), "");
    EXPECT_EQ(PhotoMethodSelection::validatorFor("tiff", ""), "") << "the folder key is not the extension";
    EXPECT_EQ(PhotoMethodSelection::validatorFor("srf", "Sony SRF"), "");
}

TEST(PhotoMethodSelectionTest, RawGoesByTheNameOfTheType)
{
    EXPECT_EQ(PhotoMethodSelection::validatorFor("raw", "Leica RAW Image"), "LeicaFileCheck");
    EXPECT_EQ(PhotoMethodSelection::validatorFor("raw", "Panasonic RAW Image"), "RawPanasonicFileCheck");
    EXPECT_EQ(PhotoMethodSelection::validatorFor("raw", "Other RAW Image"), "");
}

TEST(PhotoMethodSelectionTest, EveryPhotoValidatorIsSelectableAndKnown)
{
    for (const auto& entry : ValidatorRegistry::entries()) {
        bool selectable = false;
        for (auto software : {"", "Leica", "Panasonic"}) {
            // The extension tif is tried beside the folder key because tiff, as a key, selects
            // nothing.
            for (auto extension : {entry.parentKey, std::string_view("tif"), std::string_view("raw")})
                selectable = selectable || PhotoMethodSelection::validatorFor(extension, software) == entry.className;
        }
        EXPECT_TRUE(selectable) << entry.className;
    }
}

} // namespace
