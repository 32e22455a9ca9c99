/*
 * Checks the gauge for the marked share of file types. A table tests the width calculation alone,
 * and the last test then draws the widget and reads single pixels, so the numbers and the painting
 * are checked apart.
 */
#include "Artwork.h"
#include "ColorGradientView.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

struct GaugeCase {
    const char* name;
    float width;
    int32_t marked, total;
    float uncovered;
};

class GaugeWidth : public ::testing::TestWithParam<GaugeCase> {};

} // namespace

TEST_P(GaugeWidth, ShowsTheMarkedShareFromTheLeft)
{
    const GaugeCase& c = GetParam();
    // The width is view width times marked over total: 200 * 57 / 228 = 50.
    EXPECT_FLOAT_EQ(ColorGradientView::uncoveredWidth(c.width, c.marked, c.total), c.uncovered);
}

// A total of zero or below gives 0 instead of a division, and a share above the whole is held to
// the full width: 300 of 228 gives 228.
INSTANTIATE_TEST_SUITE_P(Table, GaugeWidth,
    ::testing::Values(GaugeCase{"none_marked", 228, 0, 228, 0}, GaugeCase{"all_marked", 228, 228, 228, 228},
        GaugeCase{"a_quarter", 228, 57, 228, 57}, GaugeCase{"a_quarter_of_another_width", 200, 57, 228, 50},
        GaugeCase{"one_of_three_in_single_precision", 100, 1, 3, 100.0f / 3.0f},
        GaugeCase{"no_file_types", 228, 0, 0, 0}, GaugeCase{"marks_but_no_total", 228, 5, 0, 0},
        GaugeCase{"more_marked_than_there_are", 228, 300, 228, 228},
        GaugeCase{"a_negative_total", 228, 5, -1, 0}, GaugeCase{"an_empty_view", 0, 5, 10, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ColorGradientView, StartsWithTheBuiltInCatalogueSizeAndNoneMarked)
{
    ColorGradientView gauge;
    EXPECT_EQ(gauge.numMarkedSig(), 0);
    EXPECT_EQ(gauge.numTotalSig(), 228);
    gauge.setNumMarkedSig(3, 7);
    EXPECT_EQ(gauge.numMarkedSig(), 3);
    EXPECT_EQ(gauge.numTotalSig(), 7);
}

TEST(ColorGradientView, DrawsThePictureOverTheMarkedShareOnly)
{
    ColorGradientView gauge;
    gauge.resize(228, 16);
    gauge.setPicture(Artwork::picture(QStringLiteral("gradient-thick")));
    // View width and total are both 228, so 57 marks uncover 57 pixels: x = 20 lies inside, 120
    // and 220 outside.
    gauge.setNumMarkedSig(57, 228);
    QImage drawn = gauge.grab().toImage();
    // Taken from the widget's own palette, so the test does not depend on the colour theme.
    QColor cover = gauge.palette().color(QPalette::Base);
    EXPECT_NE(drawn.pixelColor(20, 8), cover) << "the picture shows over the left quarter";
    EXPECT_EQ(drawn.pixelColor(120, 8), cover);
    EXPECT_EQ(drawn.pixelColor(220, 8), cover);
}
