#include "ProgressScreen.h"

#include "Format.h"
#include "ProgressIndicator.h"
#include "SizeText.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QString text(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

ProgressScreen::ProgressScreen(QWidget* parent)
    : QWidget(parent), textFieldStatus(new QLabel(this)), textFieldPercentDone(new QLabel(this)),
      textFieldSizeDone(new QLabel(this)), timeRemainingTextFieldForTree(new QLabel(this)),
      textFieldScanTimeElapsed(new QLabel(this)), textFieldEntries(new QLabel(this)),
      textFieldFolders(new QLabel(this)), textFieldFiles(new QLabel(this)), textFieldData(new QLabel(this)),
      progress(new ProgressIndicator(this)), scanningProgressIndicator(new ProgressIndicator(this))
{
    auto* layout = new QVBoxLayout(this);
    auto* statusRow = new QHBoxLayout;
    scanningProgressIndicator->setMaximumWidth(120);
    statusRow->addWidget(scanningProgressIndicator);
    statusRow->addWidget(textFieldStatus, 1);
    layout->addLayout(statusRow);
    layout->addWidget(progress);
    layout->addWidget(textFieldPercentDone);
    layout->addWidget(textFieldSizeDone);

    auto* counts = new QFormLayout;
    counts->addRow(QStringLiteral("Time remaining:"), timeRemainingTextFieldForTree);
    counts->addRow(QStringLiteral("Time elapsed:"), textFieldScanTimeElapsed);
    counts->addRow(QStringLiteral("Entries found:"), textFieldEntries);
    counts->addRow(QStringLiteral("Folders:"), textFieldFolders);
    counts->addRow(QStringLiteral("Files:"), textFieldFiles);
    counts->addRow(QStringLiteral("Data:"), textFieldData);
    layout->addLayout(counts);
    layout->addStretch(1);
}

void ProgressScreen::showUpdate(const Dict& u, const std::string& mainScanStatus)
{
    timeRemainingTextFieldForTree->setText(u.contains("TimeRemaining") ? text(u.stringForKey("TimeRemaining")) : "");
    textFieldPercentDone->setText(
        u.contains("Percent Done") ? text(format("Overall Progress: %@%@", u.objectForKey("Percent Done"), "%")) : "");
    if (u.contains("Size Done") && u.contains("Total Size"))
        textFieldSizeDone->setText(text(format("Completed: %@ / %@", SizeText::of(u.uint64ForKey("Size Done")),
            SizeText::of(u.uint64ForKey("Total Size")))));
    else
        textFieldSizeDone->setText(" ");

    if (u.contains("Progress Type")) {
        int64_t type = u.int64ForKey("Progress Type");
        if (type == 0 || type == 1)
            progress->setIndeterminate(type == 0);
    }
    if (u.contains("Start Animation"))
        progress->startAnimation();
    if (u.contains("Stop Animation"))
        progress->stopAnimation();

    if (u.contains("Progress Status")) {
        std::string status = u.stringForKey("Progress Status");
        textFieldStatus->setText(text(status == "default" ? mainScanStatus : format("%@ - %@", mainScanStatus, status)));
    }
    const std::pair<const char*, QLabel*> counts[] = {
        {"Entries Found", textFieldEntries}, {"Folders", textFieldFolders}, {"Files", textFieldFiles}};
    for (const auto& [key, field] : counts)
        if (u.contains(key))
            field->setText(text(u.objectForKey(key).description()));
    if (u.contains("Data"))
        textFieldData->setText(text(SizeText::of(u.uint64ForKey("Data"))));

    if (u.contains("BarIncrement"))
        progress->incrementBy(static_cast<float>(u.uint64ForKey("BarIncrement")));
    if (u.contains("BarMinValue"))
        progress->setMinValue(static_cast<double>(u.uint64ForKey("BarMinValue")));
    if (u.contains("BarMaxValue"))
        progress->setMaxValue(static_cast<double>(u.uint64ForKey("BarMaxValue")));
    if (u.contains("BarDoubleValue"))
        progress->setDoubleValue(static_cast<double>(u.uint64ForKey("BarDoubleValue")));
}
