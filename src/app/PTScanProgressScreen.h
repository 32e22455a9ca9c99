#pragma once

#include "Dict.h"
#include "ui_PTScanProgressScreen.h"

#include <QWidget>

// The "PT scan prog" screen of the lost-volume search.
class PTScanProgressScreen : public QWidget, public Ui::PTScanProgressScreen {
public:
    explicit PTScanProgressScreen(QWidget* parent = nullptr);

    // Shows a volumeSearchProgressUpdate in this order: "Start Animation" and "Stop Animation"
    // of the sub-task indicator, "Progress Status" (its presence sets the sub-task label,
    // absence empties it), "Time Remaining For SubTask" (absent empties it), "Volumes Found"
    // (brings the last found volume into view), the bar's "BarIncrement", "BarMinValue",
    // "BarMaxValue", "BarDoubleValue" as 32-bit integers, "TimeRemaining" (absent keeps the
    // text). "Scan Complete" is the controller's.
    void showUpdate(const Dict& update);
};
