/*
 * Checks the delegates that draw tree and table cells, and the icons they use. Plain tests call
 * the static text, layout and picture functions and compare exact results. The rendering tests
 * paint one cell into an image and look for colours in small areas, whose positions follow from
 * the same layout numbers, such as an icon 10 in and text at 36. The pictures are shared globals:
 * some tests empty one to reach the fallback drawing, and the fixture loads them again after each
 * test.
 */
#include "FileIcons.h"
#include "OutlineCell.h"
#include "OutlineCellSig.h"
#include "OutlineCellSigValue.h"
#include "OutlineCellValue.h"
#include "OutlineImageCell.h"
#include "Screenshots.h"
#include "SharedPictures.h"
#include "ShownTree.h"
#include "SystemIcons.h"
#include "TableViewImageCell.h"
#include "TreeOutlineModel.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Both images are converted to ARGB32 first, so their storage format does not count. Images of
// different sizes are unequal. Pixels within the outside rectangle are skipped; the default one is
// empty and contains no pixel, so everything is compared.
bool samePixels(const QImage& a, const QImage& b, const QRect& outside = {})
{
    QImage x = a.convertToFormat(QImage::Format_ARGB32);
    QImage y = b.convertToFormat(QImage::Format_ARGB32);
    if (x.size() != y.size())
        return false;
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column)
            if (!outside.contains(column, row) && x.pixel(column, row) != y.pixel(column, row))
                return false;
    return true;
}

// Asks for the size that FileIcons uses, since samePixels rejects images of different sizes.
QImage imageOf(const QIcon& icon)
{
    return icon.pixmap(FileIcons::kIconSize, FileIcons::kIconSize).toImage();
}

// The reload in TearDown brings back pictures that a test replaced with an empty QIcon. Without it
// the tests that follow would meet the fallback drawing.
class Cells : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadSharedPictures(); }
    void TearDown() override { loadSharedPictures(); }
};

} // namespace

TEST(OutlineCellText, ShowsCarriageReturnsAndTheCount)
{
    OutlineCellValue value{kNewDirFile, QStringLiteral("two\rlines\r"), false, false, 0};
    EXPECT_EQ(OutlineCell::displayText(value), QStringLiteral("two_lines_"));
    // The count follows without a space here, unlike the "JPG [12]" that TreeColumnTexts::nameText
    // gives.
    value = OutlineCellValue{kNewDirFolder, QStringLiteral("JPG"), false, true, 12};
    EXPECT_EQ(OutlineCell::displayText(value), QStringLiteral("JPG[12]"));
    value.showCount = false;
    EXPECT_EQ(OutlineCell::displayText(value), QStringLiteral("JPG"));
}

TEST(CellLayout, PlacesIconTextAndPictures)
{
    QRectF frame(4, 40, 200, 20);
    // The icon starts 10 into the frame, 4 + 10 = 14, and is centred in height: 40 + (20 - 16) / 2
    // = 42, or 45 for an icon 10 high.
    EXPECT_EQ(OutlineCell::iconRect(frame, {16, 16}), QRectF(14, 42, 16, 16));
    EXPECT_EQ(OutlineCell::iconRect(frame, {16, 10}), QRectF(14, 45, 16, 10));
    // text: x after the icon and 10, the height through single precision, centred at 0.7
    QRectF text = OutlineCell::textRect(frame, 16, 14.1);
    // x is 4 + 10 + 16 + 10 = 40. The width ends 10 before the frame's right edge, 204 - 10 - 40 =
    // 154, and the height is 14.1 + 5 = 19.1.
    EXPECT_FLOAT_EQ(static_cast<float>(text.x()), 40);
    EXPECT_FLOAT_EQ(static_cast<float>(text.width()), 154);
    EXPECT_FLOAT_EQ(static_cast<float>(text.height()), 19.1f);
    // This exact comparison fails if the height is computed in double precision only, because
    // 19.1f widened to double is not the double 19.1.
    EXPECT_DOUBLE_EQ(text.height(), static_cast<double>(19.1f));
    EXPECT_FLOAT_EQ(static_cast<float>(text.y()), 40 + 14 - 19.1f / 2);

    // A picture starts 16 from the left whatever its width, 5 + 16 = 21, and is centred in height,
    // 10 + (20 - 16) / 2 = 12. The fallback text is inset by 1 on both sides, so 70 becomes 68.
    EXPECT_EQ(OutlineImageCell::pictureRect(QRectF(5, 10, 70, 20), {16, 16}), QRectF(21, 12, 16, 16));
    EXPECT_EQ(OutlineImageCell::pictureRect(QRectF(0, 0, 100, 18), {80, 16}), QRectF(16, 1, 80, 16));
    EXPECT_EQ(OutlineImageCell::fallbackTextRect(QRectF(5, 10, 70, 20), 8), QRectF(6, 20, 68, 8));
}

TEST_F(Cells, ChooseTheStatusAndStarPictures)
{
    // Copies of a QIcon keep its cache key, so equal keys show that this very picture was chosen
    // and not one that looks like it.
    EXPECT_EQ(OutlineImageCell::pictureFor(QStringLiteral("Bad")).cacheKey(), red.cacheKey());
    EXPECT_EQ(OutlineImageCell::pictureFor(QStringLiteral("Good")).cacheKey(), green.cacheKey());
    EXPECT_EQ(OutlineImageCell::pictureFor(QStringLiteral("N.A.")).cacheKey(), grey.cacheKey());
    EXPECT_EQ(OutlineImageCell::pictureFor(QString()).cacheKey(), grey.cacheKey());
    // A step of half a star covers ten points and includes its upper bound: 10 is still half a
    // star, 11 and 20 give one, and 21 gives one and a half. Values below 0 get the lowest picture
    // and values above 100 the highest.
    const std::pair<int, const QIcon*> stars[] = {{-5, &imageStar0_5}, {0, &imageStar0_5}, {10, &imageStar0_5},
        {11, &imageStar1_}, {20, &imageStar1_}, {21, &imageStar1_5}, {50, &imageStar2_5}, {51, &imageStar3_},
        {61, &imageStar3_5}, {80, &imageStar4_}, {90, &imageStar4_5}, {91, &imageStar5_}, {100, &imageStar5_},
        {1000, &imageStar5_}};
    for (auto [validity, picture] : stars)
        EXPECT_EQ(TableViewImageCell::pictureFor(validity).cacheKey(), picture->cacheKey()) << validity;
}

TEST_F(Cells, IconsByKindAndExtension)
{
    QImage folder = imageOf(SystemIcons::folder());
    EXPECT_TRUE(samePixels(FileIcons::makeIcon(kNewDirFolder, QStringLiteral("jpg"), false).toImage(), folder))
        << "a folder named photos.jpg is a folder";
    EXPECT_TRUE(samePixels(FileIcons::makeIcon(kNewDirFolder, QStringLiteral("Rtfd"), false).toImage(),
        imageOf(SystemIcons::forExtension(QStringLiteral("Rtfd")))))
        << "an RTFD folder shows its document type";
    EXPECT_TRUE(samePixels(FileIcons::makeIcon(kNewDirFile, QString(), false).toImage(), imageOf(SystemIcons::document())));
    EXPECT_TRUE(samePixels(FileIcons::makeIcon(kNewDirFile, QStringLiteral("report"), false).toImage(),
        imageOf(SystemIcons::forExtension(QStringLiteral("report")))));
    QPixmap plain = FileIcons::makeIcon(kNewDirFile, QStringLiteral("JPG"), false);
    EXPECT_EQ(plain.size(), QSize(16, 16));

    // the deleted mark lies in the corner (10, 0) at its own size, and nowhere else
    QImage deleted = FileIcons::makeIcon(kNewDirFile, QStringLiteral("JPG"), true).toImage();
    // The overlay ends at the icon's right edge, 10 + 6 = 16. The first comparison below leaves
    // this area out and the second includes it.
    QRect overlay(QPoint(10, 0), sharedPictureSize(deleteOverlay_6));
    EXPECT_EQ(overlay.size(), QSize(6, 6));
    EXPECT_TRUE(samePixels(deleted, plain.toImage(), overlay));
    EXPECT_FALSE(samePixels(deleted, plain.toImage()));

    // makeIcon looks at the shared overlay on each call, so emptying it takes effect at once.
    // TearDown loads it again.
    deleteOverlay_6 = QIcon();
    EXPECT_TRUE(samePixels(FileIcons::makeIcon(kNewDirFile, QStringLiteral("JPG"), true).toImage(), plain.toImage()))
        << "without its overlay a deleted entry keeps the plain icon";
}

TEST_F(Cells, CacheIconsPerExtensionAndDeletedMark)
{
    FileIcons icons;
    // A pixmap drawn anew gets a new cache key, so an equal key shows that the second call
    // returned the stored one.
    QPixmap first = icons.iconFor(kNewDirFile, QStringLiteral("txt"), false);
    EXPECT_EQ(icons.iconFor(kNewDirFile, QStringLiteral("txt"), false).cacheKey(), first.cacheKey());
    EXPECT_NE(icons.iconFor(kNewDirFile, QStringLiteral("txt"), true).cacheKey(), first.cacheKey());
    EXPECT_EQ(icons.iconFor(kNewDirFolder, QStringLiteral("a"), false).cacheKey(),
        icons.iconFor(kNewDirFolder, QStringLiteral("b"), false).cacheKey())
        << "plain folders share one icon";
}

namespace {

// Draws one cell as the outline would, into a picture kept for review.
class RenderedCells : public Cells {
protected:
    // The view is never shown. It lends its font and palette to the style option in render, and
    // naming the font keeps the text from following the desktop's default.
    void SetUp() override
    {
        view.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        view.resize(400, 200);
    }

    QImage render(QAbstractItemDelegate& cell, const QModelIndex& index, int width, bool selected = false)
    {
        QImage image(width, 20, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QStyleOptionViewItem option;
        // initFrom fills the state and rectangle from the widget itself, so it has to come before
        // the assignments that describe the cell.
        option.initFrom(&view);
        option.rect = QRect(0, 0, width, 20);
        option.font = view.font();
        option.widget = &view;
        option.state = QStyle::State_Enabled | QStyle::State_Active | (selected ? QStyle::State_Selected : QStyle::State_None);
        QPainter painter(&image);
        cell.paint(&painter, option, index);
        return image;
    }

    static void keep(const QImage& image, const std::string& name) { keepImage(image, name); }

    // One matching pixel is enough. QRect::bottom and QRect::right are the last row and column
    // inside the rectangle, hence the <= in both loops, and the area must lie within the image.
    static bool hasColour(const QImage& image, const QRect& area, bool (*test)(QColor))
    {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (test(image.pixelColor(x, y)))
                    return true;
        return false;
    }
    // Lightness runs from 0 to 255, so this takes in black text along with the darker of its
    // smoothed edge pixels.
    static bool dark(QColor c) { return c.lightness() < 90; }
    static bool redish(QColor c) { return c.red() > 150 && c.green() < 110 && c.blue() < 110; }
    static bool greenish(QColor c) { return c.green() > 120 && c.red() < 110 && c.blue() < 130; }

    QTreeView view;
};

} // namespace

TEST_F(RenderedCells, DrawTheNameAndStatusCells)
{
    ShownTree tree;
    for (int i = 0; i < 12; ++i)
        addFile(tree.empty, u"x.jpg", 1);
    // The newest item becomes the viewHelper of its node, here in place of the one made with the
    // tree. An extension folder starts without a name, so the name is set by hand. Declared after
    // tree, the item is destroyed before the node it points to.
    NewDirViewHelper extensionFolder(tree.empty, true);
    extensionFolder.setFileName(QStringLiteral("JPG"));
    TreeOutlineModel model(tree.rootItem.get(), nullptr);
    OutlineCell nameCell;
    OutlineImageCell statusCell;

    QImage file = render(nameCell, model.indexOf(tree.report->viewHelper), 220);
    keep(file, "cell-file.png");
    QImage deleted = render(nameCell, model.indexOf(tree.img1->viewHelper), 220);
    keep(deleted, "cell-deleted-file.png");
    // The icon starts at x 10 and the overlay 10 further in, so columns 20 to 25 are searched.
    EXPECT_TRUE(hasColour(deleted, QRect(20, 0, 6, 8), redish)) << "the overlay at the icon's corner";
    EXPECT_FALSE(hasColour(file, QRect(20, 0, 6, 8), redish));
    // The name begins at 10 + 16 + 10 = 36.
    EXPECT_TRUE(hasColour(file, QRect(36, 0, 150, 20), dark)) << "the name beside the icon";

    TreeOutlineModel extensionModel(&extensionFolder, nullptr);
    QImage counted = render(nameCell, extensionModel.index(0, 0), 220);
    keep(counted, "cell-folder-count.png");
    keep(render(nameCell, model.indexOf(tree.report->viewHelper), 220, true), "cell-file-selected.png");

    tree.notes->complete = 7;
    const std::pair<NewDir*, const char*> statuses[] = {{tree.report, "cell-complete-good.png"},
        {tree.img2, "cell-complete-bad.png"}, {tree.img1, "cell-complete-na.png"},
        {tree.notes, "cell-complete-other.png"}};
    for (auto [node, name] : statuses)
        keep(render(statusCell, model.indexOf(node->viewHelper, TreeOutlineModel::Complete), 70), name);
    QImage good = render(statusCell, model.indexOf(tree.report->viewHelper, TreeOutlineModel::Complete), 70);
    // The picture is 16 by 16, starts 16 from the left and is centred in the 20-pixel row, so it
    // fills exactly this square.
    EXPECT_TRUE(hasColour(good, QRect(16, 2, 16, 16), greenish));
    EXPECT_TRUE(hasColour(render(statusCell, model.indexOf(tree.img2->viewHelper, TreeOutlineModel::Complete), 70),
        QRect(16, 2, 16, 16), redish));

    // a picture that could not be loaded: the text in its place
    green = QIcon();
    // The delegate that drew the picture before now draws text, so it must look the picture up at
    // each paint and not keep a copy.
    QImage fallback = render(statusCell, model.indexOf(tree.report->viewHelper, TreeOutlineModel::Complete), 70);
    keep(fallback, "cell-complete-good-without-picture.png");
    EXPECT_FALSE(hasColour(fallback, QRect(16, 2, 16, 16), greenish));
    EXPECT_TRUE(hasColour(fallback, QRect(1, 0, 68, 20), dark));
}

TEST_F(RenderedCells, DrawTheStars)
{
    QStandardItemModel values;
    // The model takes ownership of the items appended to it.
    for (int v : {10, 55, 100})
        values.appendRow(new QStandardItem(QString::number(v)));
    TableViewImageCell cell;
    QImage half = render(cell, values.index(0, 0), 110);
    keep(half, "cell-stars-10.png");
    keep(render(cell, values.index(1, 0), 110), "cell-stars-55.png");
    keep(render(cell, values.index(2, 0), 110), "cell-stars-100.png");
    EXPECT_FALSE(samePixels(half, render(cell, values.index(2, 0), 110)));
    // Values from 91 up use this picture, so with it emptied the cell for 100 has to draw its
    // number.
    imageStar5_ = QIcon();
    QImage number = render(cell, values.index(2, 0), 110);
    EXPECT_TRUE(hasColour(number, QRect(1, 0, 108, 20), dark)) << "the value itself";
}

TEST_F(RenderedCells, DrawTheCatalogueCells)
{
    QStandardItemModel values;
    // Appends one row that carries its value under CellValueRole and returns the index of that
    // row. Rows are added only at the end, so the indexes returned earlier still point to their
    // own rows.
    auto add = [&](uint16_t kind, const char* title, const char* extension) {
        auto* item = new QStandardItem;
        item->setData(QVariant::fromValue(OutlineCellSigValue{kind, QString::fromUtf8(title),
                          QString::fromUtf8(extension)}),
            OutlineCellSig::CellValueRole);
        values.appendRow(item);
        return values.index(values.rowCount() - 1, 0);
    };
    // Kind 1 is drawn as a category with a folder icon and kind 2 as a file type with another
    // icon. Kind 7 is neither and must leave the cell blank.
    QModelIndex category = add(1, "Documents", "");
    QModelIndex type = add(2, "Portable Document", "pdf");
    QModelIndex longTitle = add(2, "A file type with a name far too long for its column", "xyz");
    QModelIndex other = add(7, "Nothing", "txt");
    OutlineCellSig cell;

    QImage drawnCategory = render(cell, category, 220);
    keep(drawnCategory, "cell-sig-category.png");
    QImage drawnType = render(cell, type, 220);
    keep(drawnType, "cell-sig-file-type.png");
    QImage selected = render(cell, type, 220, true);
    keep(selected, "cell-sig-file-type-selected.png");
    QImage elided = render(cell, longTitle, 160);
    keep(elided, "cell-sig-long-name.png");

    // The icon 10 in, the title after it and 10 more; the tree's name cell draws the same.
    QRect icon = OutlineCell::iconRect(QRectF(0, 0, 220, 20), {16, 16}).toAlignedRect();
    // hasColour takes a plain function pointer; the unary plus at the calls turns a lambda without
    // captures into one.
    auto notWhite = [](QColor c) { return c != QColor(Qt::white); };
    EXPECT_TRUE(hasColour(drawnCategory, icon, +notWhite));
    EXPECT_FALSE(hasColour(drawnCategory, QRect(0, 0, 10, 20), +notWhite));
    EXPECT_TRUE(hasColour(drawnType, QRect(36, 0, 150, 20), dark)) << "the title in black";
    // The rectangle takes the titles out of the comparison, so a difference can come only from the
    // icons.
    EXPECT_FALSE(samePixels(drawnCategory, drawnType, QRect(36, 0, 184, 20))) << "a folder for a category";
    auto whiteOnHighlight = [](QColor c) { return c.lightness() > 240; };
    // Light pixels could also be the white background of an unselected row, so the next check adds
    // that no dark text is left in the area.
    EXPECT_TRUE(hasColour(selected, QRect(36, 2, 100, 16), +whiteOnHighlight));
    EXPECT_FALSE(hasColour(selected, QRect(36, 2, 100, 16), dark));
    // The text area ends 10 before the right edge, 160 - 10 = 150, so the last ten columns must
    // stay free of text.
    EXPECT_FALSE(hasColour(elided, QRect(150, 0, 10, 20), dark)) << "cut with an ellipsis inside the inset";
    QImage blank(220, 20, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    EXPECT_TRUE(samePixels(render(cell, other, 220), blank)) << "another kind draws nothing";
}
