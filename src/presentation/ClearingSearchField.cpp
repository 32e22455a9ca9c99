/*
 * A press empties the field while its text equals the title, before QLineEdit handles the click;
 * setTitleString changes the placeholder but not the text.
 */
#include "ClearingSearchField.h"

ClearingSearchField::ClearingSearchField(QWidget* parent) : QLineEdit(parent)
{
    setClearButtonEnabled(true);
}

void ClearingSearchField::setTitleString(const QString& title)
{
    title_ = title;
    setPlaceholderText(title);
}

void ClearingSearchField::mousePressEvent(QMouseEvent* event)
{
    if (text() == title_)
        setText(QString());
    QLineEdit::mousePressEvent(event);
}
