#pragma once

#include "ui_LauncherWindow.h"

#include <QWidget>

// The countdown window, as its Designer form lays it out.
class LauncherWindow : public QWidget, public Ui::LauncherWindow {
public:
    explicit LauncherWindow(QWidget* parent = nullptr) : QWidget(parent) { setupUi(this); }
};
