/*
 * Checks that a click empties the search field only while its text is exactly the title, and that
 * Return emits returnPressed. Clicks and keys are sent straight to the widget, so it need not be
 * shown.
 */
#include "ClearingSearchField.h"

#include <QTest>

#include <gtest/gtest.h>

TEST(ClearingSearchField, TheFirstClickOnTheTitleEmptiesIt)
{
    ClearingSearchField field;
    field.setText(QStringLiteral("Find"));
    field.setTitleString(QStringLiteral("Find"));
    EXPECT_EQ(field.placeholderText(), QStringLiteral("Find"));
    QTest::mouseClick(&field, Qt::LeftButton);
    EXPECT_EQ(field.text(), QString());
    EXPECT_EQ(field.placeholderText(), QStringLiteral("Find")) << "the title stays as the placeholder";
}

TEST(ClearingSearchField, AClickKeepsASearchText)
{
    ClearingSearchField field;
    field.setTitleString(QStringLiteral("Find"));
    field.setText(QStringLiteral("holiday"));
    QTest::mouseClick(&field, Qt::LeftButton);
    EXPECT_EQ(field.text(), QStringLiteral("holiday"));
    // "Finder" begins with the title, so comparing only the start of the text would wrongly clear
    // it.
    field.setText(QStringLiteral("Finder"));
    QTest::mouseClick(&field, Qt::LeftButton);
    EXPECT_EQ(field.text(), QStringLiteral("Finder")) << "only the title itself is cleared";
}

TEST(ClearingSearchField, ReturnRunsItsAction)
{
    ClearingSearchField field;
    int runs = 0;
    QObject::connect(&field, &QLineEdit::returnPressed, [&] { ++runs; });
    field.setText(QStringLiteral("mp3"));
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(runs, 1);
}
