/*
 * Checks that an outline fills a row with the model's colour only when the model lists the colour
 * role among its role names. The model stores the colours in both cases and a flag decides whether
 * roleNames() mentions the role, so the two parameter values differ in nothing else. The view is
 * drawn into an image, and one pixel of a cell is compared with the expected colour or the
 * palette's base.
 */
#include "OutlineViewSigBGColor.h"

#include <QApplication>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace {

// Rows with a colour under the outline's role; whether the model names the role is up to
// the test.
class ColouredRows : public QStandardItemModel {
public:
    explicit ColouredRows(bool answers) : answers_(answers)
    {
        for (QColor colour : {QColor(Qt::red), QColor(), QColor(Qt::blue)}) {
            auto* item = new QStandardItem(QString());
            // The middle row gets no data under the role, so it must keep the base colour even
            // when the model names the role.
            if (colour.isValid())
                item->setData(colour, OutlineViewSigBGColor::BackgroundColorForRowRole);
            appendRow({item, new QStandardItem(QString())});
        }
    }
    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names = QStandardItemModel::roleNames();
        if (answers_)
            names.insert(OutlineViewSigBGColor::BackgroundColorForRowRole,
                OutlineViewSigBGColor::kBackgroundColorForRowRoleName);
        return names;
    }

private:
    bool answers_;
};

QColor drawnAt(OutlineViewSigBGColor& view, int row, int column)
{
    QImage image = view.viewport()->grab().toImage();
    QRect cell = view.visualRect(view.model()->index(row, column));
    // Taken near the right edge at mid height; the items have empty texts, so no letter covers the
    // fill.
    return image.pixelColor(cell.right() - 2, cell.center().y());
}

} // namespace

// The view over rows with colours, from a model that names the role or not.
class ColouredOutline : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        view.resize(300, 200);
        view.setModel(&model);
    }
    ColouredRows model{GetParam()};
    OutlineViewSigBGColor view;
};

TEST_P(ColouredOutline, FillsTheRowsOnlyAModelThatNamesTheRoleGivesAColour)
{
    const bool answers = GetParam();
    const QColor base = view.palette().color(QPalette::Base);
    EXPECT_EQ(view.delegateRespondsToBackgroundColorForRow(), answers);
    for (int column : {0, 1}) {
        EXPECT_EQ(drawnAt(view, 0, column), answers ? QColor(Qt::red) : base) << column;
        EXPECT_EQ(drawnAt(view, 1, column), base) << column;
        EXPECT_EQ(drawnAt(view, 2, column), answers ? QColor(Qt::blue) : base) << column;
    }
    // The answer belongs to the current model: with none set it must turn false, even after a
    // model that named the role.
    view.setModel(nullptr);
    EXPECT_FALSE(view.delegateRespondsToBackgroundColorForRow());
}

INSTANTIATE_TEST_SUITE_P(Models, ColouredOutline, ::testing::Bool(),
    [](const auto& info) { return info.param ? "answering" : "silent"; });
