#include "FileDialogFolderPanel.h"

#include <QFileDialog>

void FileDialogFolderPanel::beginSheet(QWidget* window, const std::string& startFolder,
    std::function<void(std::optional<std::string>)> didEnd)
{
    auto* panel = new QFileDialog(window, QString(), QString::fromStdString(startFolder));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    panel->setLabelText(QFileDialog::Accept, QStringLiteral("Save"));
    panel->setWindowModality(Qt::WindowModal);
    QObject::connect(panel, &QFileDialog::finished, panel, [panel, didEnd = std::move(didEnd)](int result) {
        std::optional<std::string> chosen;
        if (result == QDialog::Accepted && !panel->selectedFiles().isEmpty())
            chosen = panel->selectedFiles().first().toStdString();
        didEnd(chosen);
    });
    panel->open();
}
