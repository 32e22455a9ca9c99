#pragma once

#include "Dict.h"
#include "ui_ProgressScreen.h"

#include <QWidget>

#include <string>

// The "Progress" screen of a running scan, with the fields the scan's progress records fill.
class ProgressScreen : public QWidget, public Ui::ProgressScreen {
public:
    explicit ProgressScreen(QWidget* parent = nullptr);

    // Shows a scanProgressUpdate, key by key in this order: "TimeRemaining", "Percent Done",
    // "Size Done" with "Total Size", "Progress Type", "Start Animation", "Stop Animation",
    // "Progress Status" (after mainScanStatus), "Entries Found", "Folders", "Files", "Data",
    // "BarIncrement", "BarMinValue", "BarMaxValue", "BarDoubleValue". The first three fields
    // are blanked when their keys are absent; the others keep their texts. "Tree Complete" is
    // the controller's.
    void showUpdate(const Dict& update, const std::string& mainScanStatus);
};
