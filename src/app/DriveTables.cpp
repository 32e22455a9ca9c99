/*
 * Binds four table views of the window to the models and cells held here, and reads the selected
 * record back from a view. The constructor connects each view, and the destructor detaches those
 * that still exist. The views do not own what they are given, so the order of detaching and
 * destruction matters.
 */
#include "DriveTables.h"

#include "DriveCellPainter.h"
#include "DrivesTableModel.h"
#include "LogicalDriveCell.h"
#include "LogicalDriveCellPTList.h"
#include "LogicalDriveCellScanPTList.h"
#include "MainWindow.h"
#include "PTScanProgressScreen.h"
#include "RecordRole.h"
#include "RecordTableModel.h"
#include "VolumeSearchTableModel.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

namespace {

// One record a row, drawn by the cell; the rows are as high as the cell's block needs.
void showRecordsWith(QTableView* view, QAbstractItemModel* model, QAbstractItemDelegate* cell,
    DriveCellLayout::Kind kind, size_t lineCount)
{
    view->setModel(model);
    view->setItemDelegate(cell);
    view->horizontalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height is worked out once from the view's font at this moment; a later font change
    // would need it set again.
    view->verticalHeader()->setDefaultSectionSize(DriveCellPainter::rowHeight(kind, lineCount, view->font()));
}

// The view goes back to an empty model and a plain cell, which it owns.
void takeOff(QTableView* view)
{
    if (!view)
        return;
    view->setModel(nullptr);
    view->setItemDelegate(new QStyledItemDelegate(view));
}

} // namespace

DriveTables::DriveTables(MainWindow& w)
    : drivesView_(w.drivesListScreen()->tableViewDrives), partitionsView_(w.ptListScreen()->tableViewPTList),
      foundVolumesView_(w.ptScanListScreen()->tableViewScanPTList),
      searchRowsView_(w.ptScanProgressScreen()->tableViewScanForVolumes), drives_(std::make_unique<DrivesTableModel>()),
      partitions_(std::make_unique<RecordTableModel>()), foundVolumes_(std::make_unique<RecordTableModel>()),
      searchRows_(std::make_unique<VolumeSearchTableModel>()), driveCell_(std::make_unique<LogicalDriveCell>()),
      partitionCell_(std::make_unique<LogicalDriveCellPTList>()),
      foundVolumeCell_(std::make_unique<LogicalDriveCellScanPTList>())
{
    showRecordsWith(drivesView_, drives_.get(), driveCell_.get(), DriveCellLayout::Kind::DriveList, 5);
    showRecordsWith(partitionsView_, partitions_.get(), partitionCell_.get(), DriveCellLayout::Kind::PartitionList, 4);
    showRecordsWith(foundVolumesView_, foundVolumes_.get(), foundVolumeCell_.get(),
        DriveCellLayout::Kind::FoundVolume, 5);
    // The live table keeps its header and its default cell; its columns share the width.
    searchRowsView_->setModel(searchRows_.get());
    searchRowsView_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

DriveTables::~DriveTables()
{
    // The models and cells are destroyed after this body, so a view that outlives them must let go
    // first. A view that is already gone reads as null here and is skipped.
    for (QTableView* view : {drivesView_.data(), partitionsView_.data(), foundVolumesView_.data(), searchRowsView_.data()})
        takeOff(view);
}

bool DriveTables::hasSelection(const QTableView* view)
{
    return view && view->selectionModel() && view->selectionModel()->hasSelection();
}

DictRef DriveTables::selectedRecord(const QTableView* view)
{
    if (!hasSelection(view))
        return nullptr;
    // selectedRows lists only rows selected in every column, so it can be empty although
    // hasSelection was true.
    QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : rows.front().data(RecordRole).value<DictRef>();
}
