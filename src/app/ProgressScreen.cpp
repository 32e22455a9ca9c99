/*
 * Fills the labels and the bar of the scan screen from one progress record at a time. Most keys
 * are looked up independently, so a record may carry only what has changed. Texts and sizes go
 * straight to labels, while the bar keys become calls on the progress widget, which keeps its own
 * state between records.
 */
#include "ProgressScreen.h"

#include "Format.h"
#include "ProgressIndicator.h"
#include "SizeText.h"

namespace {

QString text(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

ProgressScreen::ProgressScreen(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
}

void ProgressScreen::showUpdate(const Dict& u, const std::string& mainScanStatus)
{
    timeRemainingTextFieldForTree->setText(u.contains("TimeRemaining") ? text(u.stringForKey("TimeRemaining")) : "");
    textFieldPercentDone->setText(
        u.contains("Percent Done") ? text(format("Overall Progress: %@%@", u.objectForKey("Percent Done"), "%")) : "");
    // A size is shown only when both numbers are present, since either alone cannot fill the text.
    if (u.contains("Size Done") && u.contains("Total Size"))
        textFieldSizeDone->setText(text(format("Completed: %@ / %@", SizeText::of(u.uint64ForKey("Size Done")),
            SizeText::of(u.uint64ForKey("Total Size")))));
    else
        textFieldSizeDone->setText(" ");

    if (u.contains("Progress Type")) {
        int64_t type = u.int64ForKey("Progress Type");
        // 0 makes the bar indeterminate and 1 determinate; another number leaves the mode as it
        // was.
        if (type == 0 || type == 1)
            progress->setIndeterminate(type == 0);
    }
    if (u.contains("Start Animation"))
        progress->startAnimation();
    if (u.contains("Stop Animation"))
        progress->stopAnimation();

    if (u.contains("Progress Status")) {
        std::string status = u.stringForKey("Progress Status");
        // With a main status of "Scanning", "default" shows "Scanning" and "Pass 2" shows
        // "Scanning - Pass 2".
        textFieldStatus->setText(text(status == "default" ? mainScanStatus : format("%@ - %@", mainScanStatus, status)));
    }
    const std::pair<const char*, QLabel*> counts[] = {
        {"Entries Found", textFieldEntries}, {"Folders", textFieldFolders}, {"Files", textFieldFiles}};
    for (const auto& [key, field] : counts)
        if (u.contains(key))
            field->setText(text(u.objectForKey(key).description()));
    if (u.contains("Data"))
        textFieldData->setText(text(SizeText::of(u.uint64ForKey("Data"))));

    // Added before an absolute value is set, so BarDoubleValue wins when a record has both: from
    // 10, an increment of 5 and a value of 40 end at 40.
    if (u.contains("BarIncrement"))
        progress->incrementBy(static_cast<float>(u.uint64ForKey("BarIncrement")));
    if (u.contains("BarMinValue"))
        progress->setMinValue(static_cast<double>(u.uint64ForKey("BarMinValue")));
    if (u.contains("BarMaxValue"))
        progress->setMaxValue(static_cast<double>(u.uint64ForKey("BarMaxValue")));
    if (u.contains("BarDoubleValue"))
        progress->setDoubleValue(static_cast<double>(u.uint64ForKey("BarDoubleValue")));
}
