/*
 * Turns the common dialog sheet into a folder chooser whose accept button reads Save; open returns
 * at once and the answer comes through didEnd.
 */
#include "FileDialogFolderPanel.h"

#include "FileDialogSheet.h"

#include <QFileDialog>

void FileDialogFolderPanel::beginSheet(QWidget* window, const std::string& startFolder,
    std::function<void(std::optional<std::string>)> didEnd)
{
    QFileDialog* panel = FileDialogSheet::make(window, startFolder, std::move(didEnd));
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setLabelText(QFileDialog::Accept, QStringLiteral("Save"));
    panel->open();
}
