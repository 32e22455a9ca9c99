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
    return image.pixelColor(cell.right() - 2, cell.center().y());
}

} // namespace

TEST(OutlineViewSigBGColor, FillsTheRowsTheModelGivesAColour)
{
    ColouredRows model(true);
    OutlineViewSigBGColor view;
    view.resize(300, 200);
    view.setModel(&model);
    EXPECT_TRUE(view.delegateRespondsToBackgroundColorForRow());
    for (int column : {0, 1}) {
        EXPECT_EQ(drawnAt(view, 0, column), QColor(Qt::red)) << column;
        EXPECT_EQ(drawnAt(view, 1, column), view.palette().color(QPalette::Base)) << column;
        EXPECT_EQ(drawnAt(view, 2, column), QColor(Qt::blue)) << column;
    }
}

TEST(OutlineViewSigBGColor, AsksOnlyAModelThatNamesTheRole)
{
    ColouredRows model(false);
    OutlineViewSigBGColor view;
    view.resize(300, 200);
    view.setModel(&model);
    EXPECT_FALSE(view.delegateRespondsToBackgroundColorForRow());
    EXPECT_EQ(drawnAt(view, 0, 0), view.palette().color(QPalette::Base));
    view.setModel(nullptr);
    EXPECT_FALSE(view.delegateRespondsToBackgroundColorForRow());
}
