/*
 * Checks that pictures load by name from the resources and leave something visible when drawn. An
 * icon can load and still draw nothing, so the tests render it and count the pixels that are not
 * fully transparent. One table of names feeds both a test for each picture and the contact sheet.
 * The remaining tests cover an unknown name, the shared pictures and the system icons.
 */
#include "Artwork.h"
#include "Screenshots.h"
#include "SharedPictures.h"
#include "SystemIcons.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Every picture the program loads by name.
const char* const kPictureNames[] = {"0_5", "1_", "1_5", "2_", "2_5", "3_", "3_5", "4_", "4_5", "5_",
    "DeleteOverlay_6", "red", "green", "grey", "preview-loading", "preview-failed", "data-view", "file-types-view",
    "folder-select", "folder-delete", "wizard", "wizard2", "Recover_File_hover", "Recover_Photos_hover",
    "Recover_Partition_Drives_hover", "Fast_File_Recovery_hover", "Advanced_File_Recovery_hover",
    "Fast_Photo_Recovery_hover", "Advanced_Photo_Recovery_hover", "Partition_Recovery_hover",
    "Formatted_Reformatted_Recovery_hover", "rf-normal", "rf-hover", "rp-normal", "rp-hover", "rpd-normal",
    "rpd-hover", "ffr-normal", "ffr-hover", "afr-normal", "afr-hover", "fpr-normal", "fpr-hover", "apr-normal",
    "apr-hover", "pr-normal", "pr-hover", "frr-normal", "frr-hover", "home-normal", "home-hover", "home2-normal",
    "home2-hover", "help-normal", "help-hover", "gradient-thick", "file-recovery", "file-recovery-helper",
    "system-folder", "system-document", "system-drive-harddisk", "system-drive-removable", "scan-standard",
    "scan-advanced"};

// How much of a picture rendered at 64 x 64 is drawn.
int drawnPixels(const QIcon& icon)
{
    // The icon may come back in another size than asked for, so the loops use the image's own. A
    // null icon gives an empty image and a count of 0.
    QImage image = icon.pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32);
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += qAlpha(image.pixel(x, y)) > 0;
    return drawn;
}

// The fixture has no state; it makes each name a test of its own, so that one failing picture does
// not hide the others.
class Picture : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(Picture, LoadsFromTheResourcesAndDraws)
{
    QIcon picture = Artwork::picture(QString::fromUtf8(GetParam()));
    // Asserted first, so that a picture that is missing is told apart from one that loads but
    // draws nothing.
    ASSERT_FALSE(picture.isNull()) << GetParam();
    EXPECT_GT(drawnPixels(picture), 0) << "the SVG icon engine (Debian's libqt6svg6) draws it";
}

INSTANTIATE_TEST_SUITE_P(Table, Picture, ::testing::ValuesIn(kPictureNames), [](const auto& info) {
    // Test names may hold only letters, digits and underscores, so "rf-normal" becomes
    // "prf_normal". Two pictures that differ only in such a character would clash.
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return "p" + name;
});

TEST(Artwork, AnUnknownNameGivesNoPicture)
{
    EXPECT_TRUE(Artwork::picture(QStringLiteral("no-such-picture")).isNull());
}

TEST(Artwork, TheSharedPicturesAreLoadedOnce)
{
    // The pictures below are globals, filled by this call, so it has to come before their use.
    loadSharedPictures();
    for (const QIcon* picture : {&imageStar0_5, &imageStar1_, &imageStar1_5, &imageStar2_, &imageStar2_5, &imageStar3_,
             &imageStar3_5, &imageStar4_, &imageStar4_5, &imageStar5_, &deleteOverlay_6, &red, &green, &grey})
        EXPECT_FALSE(picture->isNull());
}

TEST(Artwork, SystemIconsHaveOurPicturesWithoutATheme)
{
    // An unknown and an empty extension must also give an icon that draws, not a null one.
    for (const QIcon& icon : {SystemIcons::folder(), SystemIcons::document(), SystemIcons::hardDisk(),
             SystemIcons::removableMedium(), SystemIcons::forExtension(QStringLiteral("jpg")),
             SystemIcons::forExtension(QStringLiteral("no-such-extension")), SystemIcons::forExtension(QString())})
        EXPECT_GT(drawnPixels(icon), 0);
}

// One sheet of every picture, for a reviewer to look at.
TEST(Artwork, ContactSheet)
{
    const int cell = 96, columns = 8;
    const int count = static_cast<int>(std::size(kPictureNames));
    // The number of rows is rounded up: 64 pictures fill 8 rows, and a 65th would open a ninth.
    QImage sheet(columns * cell, (count + columns - 1) / columns * cell, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int i = 0; i < count; ++i) {
        // A margin of 4 on each side: picture 9 is in column 1 of row 1, at (100, 100), and 88
        // wide.
        QRect place((i % columns) * cell + 4, (i / columns) * cell + 4, cell - 8, cell - 8);
        Artwork::picture(QString::fromUtf8(kPictureNames[i])).paint(&painter, place);
    }
    // The painter has to let go of the image before it is saved.
    painter.end();
    keepImage(sheet, "artwork.png");
}
