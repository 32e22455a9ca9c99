#include "FileDialogSessionPanel.h"

#include <QFileDialog>

namespace {

QFileDialog* makePanel(QWidget* window, const std::string& startFolder, const std::string& extension,
    std::function<void(std::optional<std::string>)> didEnd)
{
    auto* panel = new QFileDialog(window, QString(), QString::fromStdString(startFolder));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setOption(QFileDialog::HideNameFilterDetails);
    panel->setNameFilter(QStringLiteral("Recovery session (*.%1)").arg(QString::fromStdString(extension)));
    panel->setWindowModality(Qt::WindowModal);
    QObject::connect(panel, &QFileDialog::finished, panel, [panel, didEnd = std::move(didEnd)](int result) {
        std::optional<std::string> chosen;
        if (result == QDialog::Accepted && !panel->selectedFiles().isEmpty())
            chosen = panel->selectedFiles().first().toStdString();
        didEnd(chosen);
    });
    return panel;
}

} // namespace

void FileDialogSessionPanel::beginSavePanel(QWidget* window, const std::string& startFolder, const std::string& name,
    const std::string& extension, std::function<void(std::optional<std::string>)> didEnd)
{
    QFileDialog* panel = makePanel(window, startFolder, extension, std::move(didEnd));
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setDefaultSuffix(QString::fromStdString(extension));
    panel->selectFile(QString::fromStdString(name));
    panel->open();
}

void FileDialogSessionPanel::beginOpenPanel(QWidget* window, const std::string& startFolder,
    const std::string& extension, std::function<void(std::optional<std::string>)> didEnd)
{
    QFileDialog* panel = makePanel(window, startFolder, extension, std::move(didEnd));
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->open();
}
