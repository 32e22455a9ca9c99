#pragma once

#include "Dict.h"

#include <QPointer>

#include <memory>

class DrivesTableModel;
class LogicalDriveCell;
class LogicalDriveCellPTList;
class LogicalDriveCellScanPTList;
class MainWindow;
class QTableView;
class RecordTableModel;
class VolumeSearchTableModel;

// The models and cells of the four tables from which the user picks what to scan: the drive
// list (tableViewDrives), a disk's partitions (tableViewPTList), the volumes the lost-volume
// search found (tableViewScanPTList) and its live table (tableViewScanForVolumes). They are
// set on the window's views for the life of this object. Main thread only.
class DriveTables {
public:
    explicit DriveTables(MainWindow& window);
    // Takes the models and cells off the views that are still there.
    ~DriveTables();
    DriveTables(const DriveTables&) = delete;
    DriveTables& operator=(const DriveTables&) = delete;

    DrivesTableModel& drives() { return *drives_; }
    RecordTableModel& partitions() { return *partitions_; }
    RecordTableModel& foundVolumes() { return *foundVolumes_; }
    VolumeSearchTableModel& searchRows() { return *searchRows_; }
    LogicalDriveCell& driveCell() { return *driveCell_; }

    static bool hasSelection(const QTableView* view);
    // The record of the view's selected row; null when none is selected.
    static DictRef selectedRecord(const QTableView* view);

private:
    QPointer<QTableView> drivesView_, partitionsView_, foundVolumesView_, searchRowsView_;
    std::unique_ptr<DrivesTableModel> drives_;
    std::unique_ptr<RecordTableModel> partitions_;
    std::unique_ptr<RecordTableModel> foundVolumes_;
    std::unique_ptr<VolumeSearchTableModel> searchRows_;
    std::unique_ptr<LogicalDriveCell> driveCell_;
    std::unique_ptr<LogicalDriveCellPTList> partitionCell_;
    std::unique_ptr<LogicalDriveCellScanPTList> foundVolumeCell_;
};
