/*
 * Sends an outline view hand-made mouse calls and checks which row it holds as hovered and which
 * rows it marks for redraw. A recording subclass overrides the redraw hook, so the marks can be
 * read as a list of row numbers instead of from pixels. The fixture fills a model of four rows and
 * two columns and shows the view; moves count only between an enter and an exit.
 */
#include "OutlineViewHighlightingRow.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <vector>

namespace {

class RecordingOutline : public OutlineViewHighlightingRow {
public:
    std::vector<int> redrawn;

protected:
    void markRowForRedraw(const QModelIndex& row) override
    {
        // An invalid index, meaning no row, is logged as -1, so the first move after entering
        // gives {-1, 1}: the row left, then the row reached.
        redrawn.push_back(row.isValid() ? row.row() : -1);
        OutlineViewHighlightingRow::markRowForRedraw(row);
    }
};

class OutlineRows : public ::testing::Test {
protected:
    OutlineRows()
    {
        for (int i = 0; i < 4; ++i)
            model.appendRow({new QStandardItem(QStringLiteral("file%1").arg(i)), new QStandardItem(QStringLiteral("1 KB"))});
        outline.setModel(&model);
        outline.resize(300, 200);
        outline.show();
    }
    QPoint inRow(int row, int column = 0) const { return outline.visualRect(model.index(row, column)).center(); }

    QStandardItemModel model;
    RecordingOutline outline;
};

} // namespace

TEST_F(OutlineRows, FollowsTheRowUnderTheMouse)
{
    EXPECT_FALSE(outline.mouseOverRow().isValid());
    outline.mouseMoved(inRow(1));
    EXPECT_FALSE(outline.mouseOverRow().isValid()) << "not before the mouse entered";

    outline.mouseEntered();
    outline.mouseMoved(inRow(1));
    EXPECT_EQ(outline.mouseOverRow(), model.index(1, 0));
    EXPECT_EQ(outline.redrawn, (std::vector<int>{-1, 1}));

    outline.redrawn.clear();
    outline.mouseMoved(inRow(1, 1));
    EXPECT_EQ(outline.mouseOverRow(), model.index(1, 0)) << "a row is named by its first column";
    EXPECT_TRUE(outline.redrawn.empty()) << "moving within a row marks nothing";

    outline.mouseMoved(inRow(3));
    EXPECT_EQ(outline.redrawn, (std::vector<int>{1, 3}));

    outline.redrawn.clear();
    outline.mouseExited();
    EXPECT_FALSE(outline.mouseOverView());
    EXPECT_FALSE(outline.mouseOverRow().isValid());
    EXPECT_EQ(outline.redrawn, (std::vector<int>{3}));
}

TEST_F(OutlineRows, BelowTheLastRowThereIsNoRow)
{
    outline.mouseEntered();
    outline.mouseMoved(inRow(2));
    // Two pixels above the viewport's bottom edge, which four rows must not reach in a view 200
    // pixels high.
    outline.mouseMoved(QPoint(10, outline.viewport()->height() - 2));
    EXPECT_FALSE(outline.mouseOverRow().isValid());
}
