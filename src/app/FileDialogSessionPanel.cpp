/*
 * Builds the save and open dialogs for session files on the common sheet. Both share one name
 * filter made from the extension and differ in their accept and file modes. Opening does not
 * block, so the result comes only through didEnd.
 */
#include "FileDialogSessionPanel.h"

#include "FileDialogSheet.h"

#include <QFileDialog>

namespace {

QFileDialog* makePanel(QWidget* window, const std::string& startFolder, const std::string& extension,
    std::function<void(std::optional<std::string>)> didEnd)
{
    QFileDialog* panel = FileDialogSheet::make(window, startFolder, std::move(didEnd));
    panel->setOption(QFileDialog::HideNameFilterDetails);
    panel->setNameFilter(QStringLiteral("Recovery session (*.%1)").arg(QString::fromStdString(extension)));
    return panel;
}

} // namespace

void FileDialogSessionPanel::beginSavePanel(QWidget* window, const std::string& startFolder, const std::string& name,
    const std::string& extension, std::function<void(std::optional<std::string>)> didEnd)
{
    QFileDialog* panel = makePanel(window, startFolder, extension, std::move(didEnd));
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    // A name typed without a suffix gets this one: with the extension "abc", "disk" becomes
    // "disk.abc".
    panel->setDefaultSuffix(QString::fromStdString(extension));
    panel->selectFile(QString::fromStdString(name));
    panel->open();
}

void FileDialogSessionPanel::beginOpenPanel(QWidget* window, const std::string& startFolder,
    const std::string& extension, std::function<void(std::optional<std::string>)> didEnd)
{
    QFileDialog* panel = makePanel(window, startFolder, extension, std::move(didEnd));
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    // Only a file that already exists can be accepted.
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->open();
}
