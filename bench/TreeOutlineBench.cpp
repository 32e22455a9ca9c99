// Shows a generated tree of a million files in the tree outline, offscreen, and times what a
// user waits for: filling the outline, expanding a folder up to its first paint, scrolling to
// its end, and marking then unmarking the root (the click's whole path: the marks, the rows
// told, the totals, the paint). Beside them: a plain walk over the same nodes, and the same
// folder filled into Qt's own item model (which copies every row) and drawn in the same view.
#include "CheckController.h"
#include "GeneratedTree.h"
#include "MarkedTotals.h"
#include "NewDirStore.h"
#include "NewDirViewHelper.h"
#include "OutlineCell.h"
#include "OutlineImageCell.h"
#include "OutlineViewHighlightingRow.h"
#include "SharedPictures.h"
#include "TreeOutlineModel.h"
#include "TreeViewItems.h"

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using S = NewDirStore;
using namespace generatedTree;

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// The outline as the tree screen has it.
void setUpView(QTreeView& view, QAbstractItemModel& model, OutlineCell* nameCell, OutlineImageCell* statusCell)
{
    view.setUniformRowHeights(true);
    view.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    view.setModel(&model);
    if (nameCell)
        view.setItemDelegateForColumn(TreeOutlineModel::Files, nameCell);
    if (statusCell)
        view.setItemDelegateForColumn(TreeOutlineModel::Complete, statusCell);
    view.header()->setStretchLastSection(false);
    view.header()->setSectionResizeMode(QHeaderView::Interactive);
    view.header()->setSectionResizeMode(0, QHeaderView::Stretch);
    view.resize(860, 430);
    view.show();
    QCoreApplication::processEvents();
    view.viewport()->repaint();
}

// What comes to the screen after a change: posted layout work, then the paint.
void paint(QTreeView& view)
{
    QCoreApplication::processEvents();
    view.viewport()->repaint();
}

// The click in the "Mark" column, as the controller runs it.
double click(TreeOutlineModel& model, QTreeView& view, NewDirViewHelper* item, uint8_t flag, MarkedTotals& totals)
{
    return timed([&] {
        CheckController(item->newDir(), flag).run();
        model.reloadMarks(item);
        view.viewport()->update();
        totals = MarkedTotals{};
        totals.countMarkedDir(item->newDir());
        paint(view);
    });
}

void runShape(benchmark::State& state, const Shape& shape)
{
    const double files = double(shape.folders) * shape.filesPerFolder;
    loadSharedPictures();
    for (auto _ : state) {
        NewDir* root = nullptr;
        double buildSeconds = timed([&] { root = buildTree(shape); });
        NewDir* placeholderNode = makeNode(kNewDirFolder, "Loading...", nullptr);
        NewDirViewHelper placeholder(placeholderNode);
        TreeOutlineModel model(&placeholder, nullptr);
        OutlineCell nameCell;
        OutlineImageCell statusCell;
        OutlineViewHighlightingRow view;
        setUpView(view, model, &nameCell, &statusCell);

        size_t heapBefore = heapInUse();
        std::unique_ptr<NewDirViewHelper> rootItem;
        double fillSeconds = timed([&] {
            rootItem = TreeViewItems::generateViewHelperFor(root, nullptr);
            model.reloadData(rootItem.get());
            paint(view);
        });
        double itemBytes = double(heapInUse() - heapBefore) / (files + shape.folders + 1);
        QModelIndex rootIndex = model.indexOf(rootItem.get());
        double expandRootSeconds = timed([&] {
            view.expand(rootIndex);
            paint(view);
        });
        QModelIndex folder = model.index(0, 0, rootIndex);
        double expandSeconds = timed([&] {
            view.expand(folder);
            paint(view);
        });
        // What the view asked of the model for each row it laid out, on its own.
        quintptr sum = 0;
        double askSeconds = timed([&] {
            for (int row = 0, rows = model.rowCount(folder); row < rows; ++row) {
                QModelIndex index = model.index(row, 0, folder);
                sum += index.internalId() + static_cast<quintptr>(index.flags());
            }
        });
        benchmark::DoNotOptimize(sum);
        double scrollSeconds = timed([&] {
            view.scrollToBottom();
            paint(view);
        });
        MarkedTotals totals;
        double markSeconds = click(model, view, rootItem.get(), 1, totals);
        uint32_t marked = totals.markedFiles;
        double unmarkSeconds = click(model, view, rootItem.get(), 0, totals);
        // The expanded folder itself, its rows told changed while the view shows its end, then
        // collapsed.
        NewDirViewHelper* folderItem = TreeOutlineModel::itemOf(folder);
        double markFolderSeconds = click(model, view, folderItem, 1, totals);
        view.collapse(folder);
        paint(view);
        double unmarkCollapsedSeconds = click(model, view, folderItem, 0, totals);
        double walkSeconds = plainWalk(root);
        double resetSeconds = timed([&] {
            model.reloadData(nullptr);
            paint(view);
        });

        state.counters["fill_ms"] = fillSeconds * 1e3;
        state.counters["expand_ms"] = expandSeconds * 1e3;
        state.counters["scroll_ms"] = scrollSeconds * 1e3;
        state.counters["mark_ms"] = markSeconds * 1e3;
        state.counters["unmark_ms"] = unmarkSeconds * 1e3;
        state.counters["walk_ms"] = walkSeconds * 1e3;
        std::printf("%u folders x %u files: tree built in %.0f ms\n"
                    "  items made, model filled and drawn: %.0f ms (%.0f B of items per node)\n"
                    "  expand the root (%u rows) to its first paint: %.1f ms\n"
                    "  expand a folder (%u rows) to its first paint: %.1f ms (of which the model's index and flags: %.1f ms)\n"
                    "  scroll to the end and paint: %.1f ms\n"
                    "  mark the root (%u files marked): %.1f ms; unmark it: %.1f ms\n"
                    "  mark the expanded folder: %.1f ms; unmark it collapsed: %.1f ms\n"
                    "  plain walk over the same nodes: %.1f ms (mark/walk %.1f, unmark/walk %.1f)\n"
                    "  back to the placeholder: %.1f ms\n",
            shape.folders, shape.filesPerFolder, buildSeconds * 1e3, fillSeconds * 1e3, itemBytes,
            root->childrenArrayCount, expandRootSeconds * 1e3, shape.filesPerFolder, expandSeconds * 1e3, askSeconds * 1e3,
            scrollSeconds * 1e3, marked, markSeconds * 1e3, unmarkSeconds * 1e3, markFolderSeconds * 1e3,
            unmarkCollapsedSeconds * 1e3, walkSeconds * 1e3,
            markSeconds / walkSeconds, unmarkSeconds / walkSeconds, resetSeconds * 1e3);
        view.setModel(nullptr);
        rootItem.reset();
        S::freeNDir(root);
        S::freeNDir(placeholderNode);
    }
}

// The same folder of files copied into Qt's own item model, drawn by the same view with its
// default cells: what a model that copies the rows would cost.
void BM_MillionFilesInQtsItemModel(benchmark::State& state)
{
    const int files = 1000000;
    for (auto _ : state) {
        QStandardItemModel model;
        QTreeView view;
        double fillSeconds = timed([&] {
            auto* folder = new QStandardItem(QStringLiteral("folder0"));
            QList<QStandardItem*> column;
            column.reserve(files);
            for (int i = 0; i < files; ++i)
                column.append(new QStandardItem(QStringLiteral("IMG_%1.JPG").arg(i)));
            folder->appendColumn(column);
            model.appendRow(folder);
        });
        setUpView(view, model, nullptr, nullptr);
        double expandSeconds = timed([&] {
            view.expand(model.index(0, 0));
            paint(view);
        });
        double scrollSeconds = timed([&] {
            view.scrollToBottom();
            paint(view);
        });
        state.counters["fill_ms"] = fillSeconds * 1e3;
        state.counters["expand_ms"] = expandSeconds * 1e3;
        state.counters["scroll_ms"] = scrollSeconds * 1e3;
        std::printf("Qt's item model, one folder of %d files (one column): filled in %.0f ms, "
                    "expanded to its first paint %.1f ms, scrolled to the end %.1f ms\n",
            files, fillSeconds * 1e3, expandSeconds * 1e3, scrollSeconds * 1e3);
        view.setModel(nullptr);
    }
}

void BM_ThousandFoldersOfThousandFiles(benchmark::State& state)
{
    runShape(state, {1000, 1000});
}

void BM_OneFolderOfMillionFiles(benchmark::State& state)
{
    runShape(state, {1, 1000000});
}

} // namespace

BENCHMARK(BM_ThousandFoldersOfThousandFiles)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneFolderOfMillionFiles)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MillionFilesInQtsItemModel)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
