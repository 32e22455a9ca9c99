#pragma once

#include "Dict.h"

#include <QLabel>
#include <QWidget>

#include <string>

class ProgressIndicator;

// The "Progress" screen of a running scan, with the fields the scan's progress records fill.
class ProgressScreen : public QWidget {
public:
    explicit ProgressScreen(QWidget* parent = nullptr);

    // Shows a scanProgressUpdate, key by key in this order: "TimeRemaining", "Percent Done",
    // "Size Done" with "Total Size", "Progress Type", "Start Animation", "Stop Animation",
    // "Progress Status" (after mainScanStatus), "Entries Found", "Folders", "Files", "Data",
    // "BarIncrement", "BarMinValue", "BarMaxValue", "BarDoubleValue". The first three fields
    // are blanked when their keys are absent; the others keep their texts. "Tree Complete" is
    // the controller's.
    void showUpdate(const Dict& update, const std::string& mainScanStatus);

    QLabel* textFieldStatus;
    QLabel* textFieldPercentDone;
    QLabel* textFieldSizeDone;
    QLabel* timeRemainingTextFieldForTree;
    QLabel* textFieldScanTimeElapsed;
    QLabel* textFieldEntries;
    QLabel* textFieldFolders;
    QLabel* textFieldFiles;
    QLabel* textFieldData;
    ProgressIndicator* progress;
    ProgressIndicator* scanningProgressIndicator;
};
