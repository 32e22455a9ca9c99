#include "PTScanProgressScreen.h"

#include "ProgressIndicator.h"

PTScanProgressScreen::PTScanProgressScreen(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
}

void PTScanProgressScreen::showUpdate(const Dict& u)
{
    if (u.contains("Start Animation"))
        progressIndicatorScanForVolumesValidityScan->startAnimation();
    if (u.contains("Stop Animation"))
        progressIndicatorScanForVolumesValidityScan->stopAnimation();
    pleaseWaitForValidatingVolumeTextField->setText(
        u.contains("Progress Status") ? QStringLiteral("Time Remaining (Sub Task):") : QString());
    textFieldETAValidityScan->setText(QString::fromStdString(u.stringForKey("Time Remaining For SubTask")));
    if (u.contains("Volumes Found"))
        tableViewScanForVolumes->scrollToBottom();

    ProgressIndicator* bar = progressIndicatorScanForVolumes;
    auto int32 = [&](const char* key) { return static_cast<double>(u.objectForKey(key).number().intValue()); };
    if (u.contains("BarIncrement"))
        bar->incrementBy(int32("BarIncrement"));
    if (u.contains("BarMinValue"))
        bar->setMinValue(int32("BarMinValue"));
    if (u.contains("BarMaxValue"))
        bar->setMaxValue(int32("BarMaxValue"));
    if (u.contains("BarDoubleValue"))
        bar->setDoubleValue(int32("BarDoubleValue"));
    if (u.contains("TimeRemaining"))
        textFieldETAScanForVolumes->setText(QString::fromStdString(u.stringForKey("TimeRemaining")));
}
