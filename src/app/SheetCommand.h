#pragma once

#include <QDialog>

// Shows or ends a sheet, a window-modal dialog over parentWindow (read only when a sheet is
// begun).
struct SheetCommand {
    QDialog* sheetWindow = nullptr;
    QWidget* parentWindow = nullptr;
};
