#pragma once

#include <QWidget>

// A widget laid out by a Designer form: Base is the widget class (QWidget, QDialog), Form
// the form's generated class, whose controls become members under their form names.
template <class Base, class Form>
class FormWidget : public Base, public Form {
public:
    explicit FormWidget(QWidget* parent = nullptr) : Base(parent) { this->setupUi(this); }
};
