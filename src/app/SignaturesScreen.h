#pragma once

#include "FormWidget.h"
#include "ui_SignaturesScreen.h"

// The "Signatures" screen. The catalogue editor knows its Next and Remove buttons by second
// names; they are the same two buttons.
class SignaturesScreen : public FormWidget<QWidget, Ui::SignaturesScreen> {
public:
    using FormWidget::FormWidget;

    QPushButton*& buttonSigSelNext = nextButtonSigTab;
    QPushButton*& buttonSigRemoveFileType = buttonRemoveFileType;
};
