/*
 * Presents a node tree to a Qt view through its NewDirViewHelper items. An index carries its item
 * as internal pointer; rows below come from the node's child list and the parent from the item's
 * pndirPointer, so both have to agree with the tree on show before reloadData is called. top_ is
 * the single row at the top level, either the shown root or the placeholder. data splits into
 * display text, tool tip, mark and the value for the Files cell. A click on a mark goes from
 * setData to the owner, and reloadMarks tells the view which marks to redraw.
 */
#include "TreeOutlineModel.h"

#include "NewDirViewHelper.h"
#include "NewDirViewStore.h"
#include "OutlineCellValue.h"
#include "TreeColumnTexts.h"
#include "TreeOutlineOwner.h"

TreeOutlineModel::TreeOutlineModel(NewDirViewHelper* placeholder, TreeOutlineOwner* owner, QObject* parent)
    : QAbstractItemModel(parent), placeholder_(placeholder), top_(placeholder), owner_(owner)
{
}

QString TreeOutlineModel::identifier(int column)
{
    switch (column) {
    case Files:
        return QStringLiteral("Files");
    case Mark:
        return QStringLiteral("Mark");
    case Complete:
        return QStringLiteral("Complete");
    case Size:
        return QStringLiteral("Size");
    case FilesCount:
        return QStringLiteral("Files Count");
    case ModificationDate:
        return QStringLiteral("Modification Date");
    case CreateDate:
        return QStringLiteral("Create Date");
    default:
        return {};
    }
}

void TreeOutlineModel::reloadData(NewDirViewHelper* shownRoot)
{
    beginResetModel();
    // A null root brings back the placeholder, so the outline keeps one row. The reset makes the
    // view drop its old indexes, whose pointers may be to items of another tree.
    top_ = shownRoot ? shownRoot : placeholder_;
    endResetModel();
}

NewDirViewHelper* TreeOutlineModel::itemOf(const QModelIndex& index)
{
    return static_cast<NewDirViewHelper*>(index.internalPointer());
}

QModelIndex TreeOutlineModel::indexOf(const NewDirViewHelper* item, int column) const
{
    if (!item)
        return {};
    // The top item is at row 0 whatever its own row() says, to match index().
    return createIndex(item == top_ ? 0 : static_cast<int>(item->row()), column, const_cast<NewDirViewHelper*>(item));
}

void TreeOutlineModel::reloadMarks(NewDirViewHelper* item)
{
    const QList<int> roles{Qt::CheckStateRole};
    QModelIndex changed = indexOf(item, Mark);
    emit dataChanged(changed, changed, roles);
    if (int children = rowCount(indexOf(item)); children > 0)
        emit dataChanged(index(0, Mark, indexOf(item)), index(children - 1, Mark, indexOf(item)), roles);
    // A folder's mark is worked out from how many of its children are selected, so a change below
    // can alter each ancestor's.
    for (QModelIndex above = parent(changed); above.isValid(); above = parent(above)) {
        QModelIndex mark = above.siblingAtColumn(Mark);
        emit dataChanged(mark, mark, roles);
    }
}

QModelIndex TreeOutlineModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount)
        return {};
    if (!parent.isValid())
        return row == 0 ? createIndex(0, column, top_) : QModelIndex();
    // Children hang under the Files column alone, matching rowCount and hasChildren.
    if (parent.column() != Files)
        return {};
    // Expanding a folder asks for every one of its rows: the direct array answers at once.
    const NewDir* folder = itemOf(parent)->newDir();
    auto position = static_cast<uint32_t>(row);
    // Without a direct array, or past its end, the lookup by position decides; a null child gives
    // an invalid index.
    NewDir* child = folder->childrenDirectArray && position < folder->childrenArrayCount
        ? folder->childrenDirectArray[position]
        : NewDirViewStore::childAtIndex_(position, folder);
    if (!child || !child->viewHelper)
        return {};
    return createIndex(row, column, child->viewHelper);
}

QModelIndex TreeOutlineModel::parent(const QModelIndex& child) const
{
    NewDirViewHelper* item = itemOf(child);
    // The walk up stops at the shown root even if its node has a parent pointer.
    if (!item || item == top_)
        return {};
    NewDir* above = item->pndirPointer();
    if (!above || !above->viewHelper)
        return {};
    return indexOf(above->viewHelper);
}

int TreeOutlineModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return 1;
    if (parent.column() != Files)
        return 0;
    return static_cast<int>(itemOf(parent)->childrenArrayCount());
}

int TreeOutlineModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

bool TreeOutlineModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return true;
    return parent.column() == Files && itemOf(parent)->expandable();
}

QVariant TreeOutlineModel::data(const QModelIndex& index, int role) const
{
    const NewDirViewHelper* item = itemOf(index);
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return displayValue(*item, index.column());
    case Qt::ToolTipRole:
        return toolTip(*item, index.column());
    case Qt::CheckStateRole:
        return index.column() == Mark ? markState(*item) : QVariant();
    case CellValueRole:
        if (index.column() != Files)
            return {};
        return QVariant::fromValue(OutlineCellValue{item->fileType(), item->fileName(), item->deleted() != 0,
            item->appendChildrenArrayCount(), item->childrenArrayCount()});
    default:
        return {};
    }
}

QVariant TreeOutlineModel::displayValue(const NewDirViewHelper& item, int column) const
{
    QString text;
    switch (column) {
    case Files:
        return item.fileName();
    case Complete:
        text = TreeColumnTexts::completeText(item.complete());
        break;
    case Size:
        return TreeColumnTexts::sizeText(item.fileSize());
    case FilesCount:
        return QString::number(item.fileCount());
    case ModificationDate:
        text = TreeColumnTexts::dateText(item.modDate(), item.isFATEntry());
        break;
    case CreateDate:
        text = TreeColumnTexts::dateText(item.createDate(), item.isFATEntry());
        break;
    default:
        return {};
    }
    // An invalid variant leaves the cell without text; this covers a null string from
    // TreeColumnTexts, such as a date whose isFATEntry is neither 0 nor 1 and whose value is not
    // zero.
    return text.isNull() ? QVariant() : QVariant(text);
}

QVariant TreeOutlineModel::toolTip(const NewDirViewHelper& item, int column) const
{
    switch (column) {
    case Mark:
        return QString();
    case Files: {
        QString name =
            TreeColumnTexts::nameText(item.fileName(), item.appendChildrenArrayCount(), item.childrenArrayCount());
        // Folders get the name alone; the second line about the preview is for files.
        if (item.fileType() != kNewDirFile)
            return name;
        QString second;
        // Without an owner the preview counts as hidden.
        if (!owner_ || !owner_->previewWindowIsVisible())
            second = QStringLiteral("Double click to preview");
        else if (owner_->outlineRowIsSelected(&item))
            second = QStringLiteral("Preview showing");
        else
            second = QStringLiteral("Single click to preview");
        return name + QLatin1Char('\n') + second;
    }
    case Complete:
        return TreeColumnTexts::completeToolTip(item.complete());
    case Size:
        return TreeColumnTexts::sizeText(item.fileSize());
    case FilesCount:
        return QString::number(item.fileCount());
    case ModificationDate:
    case CreateDate: {
        QVariant text = displayValue(item, column);
        // Where the cell gets an invalid variant, the tool tip gets an empty string instead.
        return text.isValid() ? text : QVariant(QString());
    }
    default:
        return QStringLiteral("-");
    }
}

QVariant TreeOutlineModel::markState(const NewDirViewHelper& item)
{
    if (item.childrenCount() > 0) {
        uint32_t marked = item.childrenSelected();
        // With 10 children, 0 selected is unchecked, 4 partial and 10 checked.
        if (marked >= item.childrenCount())
            return Qt::Checked;
        return marked == 0 ? Qt::Unchecked : Qt::PartiallyChecked;
    }
    // Without children the node's own flag decides, and a node that is neither folder nor file has
    // no mark at all, which also keeps flags() from making it checkable.
    if (item.fileType() != kNewDirFolder && item.fileType() != kNewDirFile)
        return {};
    return item.selected() ? Qt::Checked : Qt::Unchecked;
}

bool TreeOutlineModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    NewDirViewHelper* item = itemOf(index);
    if (!item || index.column() != Mark || role != Qt::CheckStateRole || !owner_ || item == placeholder_)
        return false;
    // Nothing is changed here: the owner carries out the marking, and a partial value counts as
    // marking.
    owner_->outlineMarkClicked(item, value.toInt() != Qt::Unchecked);
    return true;
}

Qt::ItemFlags TreeOutlineModel::flags(const QModelIndex& index) const
{
    const NewDirViewHelper* item = itemOf(index);
    if (!item)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Asked for every row of a folder being expanded: only what the view needs there.
    if (!item->expandable())
        flags |= Qt::ItemNeverHasChildren;
    // The column is tested first, so the mark is worked out for Mark cells and not for every cell
    // of the row.
    if (index.column() == Mark && item != placeholder_ && markState(*item).isValid())
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant TreeOutlineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The column identifiers double as header titles; an unknown section gives no title.
    QString text = identifier(section);
    return text.isNull() ? QVariant() : QVariant(text);
}
