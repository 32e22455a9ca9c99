/*
 * Creates the non-native dialog that the folder and session panels share, and turns its end into
 * one call of didEnd.
 */
#include "FileDialogSheet.h"

#include <QFileDialog>

QFileDialog* FileDialogSheet::make(QWidget* window, const std::string& startFolder,
    std::function<void(std::optional<std::string>)> didEnd)
{
    auto* panel = new QFileDialog(window, QString(), QString::fromStdString(startFolder));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setWindowModality(Qt::WindowModal);
    // The panel's deletion on close is deferred, so its selected files can still be read in this
    // handler.
    QObject::connect(panel, &QFileDialog::finished, panel, [panel, didEnd = std::move(didEnd)](int result) {
        std::optional<std::string> chosen;
        if (result == QDialog::Accepted && !panel->selectedFiles().isEmpty())
            chosen = panel->selectedFiles().first().toStdString();
        didEnd(chosen);
    });
    return panel;
}
