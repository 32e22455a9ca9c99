#include "PTScanProgressScreen.h"

#include "ProgressIndicator.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

PTScanProgressScreen::PTScanProgressScreen(QWidget* parent)
    : QWidget(parent), progressIndicatorScanForVolumes(new ProgressIndicator(this)),
      progressIndicatorScanForVolumesValidityScan(new ProgressIndicator(this)),
      pleaseWaitForValidatingVolumeTextField(new QLabel(this)), textFieldETAValidityScan(new QLabel(this)),
      textFieldETAScanForVolumes(new QLabel(this)), textFieldScanForVolumesTimeElapsed(new QLabel(this)),
      tableViewScanForVolumes(new QTableView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tableViewScanForVolumes, 1);
    layout->addWidget(progressIndicatorScanForVolumes);
    auto* times = new QFormLayout;
    times->addRow(QStringLiteral("Time remaining:"), textFieldETAScanForVolumes);
    times->addRow(QStringLiteral("Time elapsed:"), textFieldScanForVolumesTimeElapsed);
    layout->addLayout(times);
    auto* subTask = new QHBoxLayout;
    progressIndicatorScanForVolumesValidityScan->setMaximumWidth(120);
    subTask->addWidget(progressIndicatorScanForVolumesValidityScan);
    subTask->addWidget(pleaseWaitForValidatingVolumeTextField);
    subTask->addWidget(textFieldETAValidityScan, 1);
    layout->addLayout(subTask);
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
