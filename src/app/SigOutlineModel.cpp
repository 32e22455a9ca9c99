/*
 * Presents the editor's catalogue to Qt as a tree of two levels, categories with their file types,
 * or as one placeholder row while the catalogue is empty. An index carries a bare pointer to its
 * node, from which parent and data work; rows are found by searching the live arrays. The model
 * keeps no copy of them, so rows may change only inside reloadData. setData changes no node
 * itself: it hands edits to the owner, which has the marks repainted through reloadMarks.
 */
#include "SigOutlineModel.h"

#include "NewSigForm.h"
#include "OutlineCellSigValue.h"
#include "PlatformColours.h"
#include "Sig.h"
#include "SigCatalogueEditor.h"
#include "SigNode.h"
#include "SigOutlineOwner.h"

#include <algorithm>

namespace {

template <class Nodes>
int positionIn(const Nodes& nodes, const SigNode& node)
{
    // Nodes are compared by address, so two with the same name stay distinct; -1 means not found.
    auto it = std::find_if(nodes.begin(), nodes.end(), [&](const auto& n) { return n.get() == &node; });
    return it == nodes.end() ? -1 : static_cast<int>(it - nodes.begin());
}

bool isShownKind(const SigNode& node)
{
    return node.fileTypeSigNode() == SigNode::kCategoryNode || node.fileTypeSigNode() == SigNode::kFileTypeNode;
}

// The Sig is tested along with the kind, so after a true answer callers can use node.sig() without
// a null check of their own.
bool isFileType(const SigNode& node)
{
    return node.fileTypeSigNode() == SigNode::kFileTypeNode && node.sig();
}

Qt::CheckState checkState(int markState)
{
    // Any value but 1 and 0 is shown as partly marked; markState uses -1 for it.
    return markState == 1 ? Qt::Checked : markState == 0 ? Qt::Unchecked : Qt::PartiallyChecked;
}

QString title(const SigNode& node)
{
    if (node.fileTypeSigNode() == SigNode::kCategoryNode)
        return QString::fromStdString(node.category());
    if (isFileType(node))
        return QString::fromStdString(node.sig()->software());
    return {};
}

} // namespace

SigOutlineModel::SigOutlineModel(const SigCatalogueEditor& editor, SigOutlineOwner* owner, QObject* parent)
    : QAbstractItemModel(parent), editor_(editor), owner_(owner)
{
}

QString SigOutlineModel::identifier(int column)
{
    switch (column) {
    case FileTypes:
        return QStringLiteral("File Types");
    case Mark:
        return QStringLiteral("Mark");
    case MaximumFileSize:
        return QStringLiteral("Maximum File Size to recover");
    default:
        return {};
    }
}

void SigOutlineModel::reloadData(const std::function<void()>& change)
{
    // Views drop their indexes at the reset, so nodes freed by change are not reached through old
    // pointers, and the placeholder can come or go without separate row signals.
    beginResetModel();
    if (change)
        change();
    endResetModel();
}

void SigOutlineModel::reloadMarks()
{
    const QList<int> roles{Qt::CheckStateRole};
    const int categories = rowCount();
    if (categories == 0)
        return;
    // dataChanged covers rows of one parent only, hence one signal for the top level and one for
    // each category that has types. With two categories of 3 and 0 types, two signals go out.
    emit dataChanged(index(0, Mark), index(categories - 1, Mark), roles);
    for (int row = 0; row < categories; ++row) {
        QModelIndex category = index(row, FileTypes);
        if (int types = rowCount(category); types > 0)
            emit dataChanged(index(0, Mark, category), index(types - 1, Mark, category), roles);
    }
}

bool SigOutlineModel::showsPlaceholder() const
{
    return editor_.sigRootArray().empty();
}

bool SigOutlineModel::isPlaceholder(const SigNode* node) const
{
    return node && node == editor_.emptySigNode().get();
}

SigNode* SigOutlineModel::nodeOf(const QModelIndex& index)
{
    // An invalid index has a null internal pointer, so the result for it is null.
    return static_cast<SigNode*>(index.internalPointer());
}

int SigOutlineModel::rowOf(const SigNode& node) const
{
    if (showsPlaceholder())
        return isPlaceholder(&node) ? 0 : -1;
    if (std::shared_ptr<SigNode> category = node.parent()) {
        // A category taken out of the catalogue can still hold its children, which would then
        // appear to have a row; looking for the category first rules that out.
        if (positionIn(editor_.sigRootArray(), *category) < 0)
            return -1;
        return positionIn(category->children(), node);
    }
    return positionIn(editor_.sigRootArray(), node);
}

QModelIndex SigOutlineModel::indexOf(const SigNode* node, int column) const
{
    if (!node || column < 0 || column >= ColumnCount)
        return {};
    int row = rowOf(*node);
    return row < 0 ? QModelIndex() : createIndex(row, column, const_cast<SigNode*>(node));
}

QModelIndex SigOutlineModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount)
        return {};
    if (!parent.isValid()) {
        // The placeholder is not in the catalogue's array, so its index is made here, for row 0
        // alone.
        if (showsPlaceholder())
            return row == 0 ? createIndex(0, column, editor_.emptySigNode().get()) : QModelIndex();
        const auto& categories = editor_.sigRootArray();
        return static_cast<size_t>(row) < categories.size() ? createIndex(row, column, categories[row].get())
                                                            : QModelIndex();
    }
    // Only the FileTypes column has child rows; rowCount and hasChildren keep the same rule, so
    // the three agree.
    if (parent.column() != FileTypes)
        return {};
    const auto& types = nodeOf(parent)->children();
    return static_cast<size_t>(row) < types.size() ? createIndex(row, column, types[row].get()) : QModelIndex();
}

QModelIndex SigOutlineModel::parent(const QModelIndex& child) const
{
    const SigNode* node = nodeOf(child);
    if (!node)
        return {};
    std::shared_ptr<SigNode> category = node->parent();
    return category ? indexOf(category.get()) : QModelIndex();
}

int SigOutlineModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return showsPlaceholder() ? 1 : static_cast<int>(editor_.sigRootArray().size());
    if (parent.column() != FileTypes)
        return 0;
    return static_cast<int>(nodeOf(parent)->children().size());
}

int SigOutlineModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

bool SigOutlineModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return true;
    return parent.column() == FileTypes && !nodeOf(parent)->children().empty();
}

QVariant SigOutlineModel::data(const QModelIndex& index, int role) const
{
    const SigNode* node = nodeOf(index);
    if (!node || !isShownKind(*node))
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Names have no edit value, as they cannot be changed here. The size column answers both
        // roles, so its editor opens with the number shown.
        if (column == FileTypes && role == Qt::DisplayRole)
            return title(*node);
        if (column == MaximumFileSize && isFileType(*node))
            return static_cast<uint32_t>(SigCatalogueEditor::maximumFileSize(*node));
        return {};
    case Qt::CheckStateRole:
        return column == Mark ? QVariant(checkState(SigCatalogueEditor::markState(*node))) : QVariant();
    case Qt::ToolTipRole:
        return toolTip(*node, column);
    case CellValueRole:
        if (column != FileTypes)
            return {};
        return QVariant::fromValue(OutlineCellSigValue{node->fileTypeSigNode(), title(*node),
            isFileType(*node) ? QString::fromStdString(node->sig()->extension()) : QString()});
    case BackgroundColorForRowRole: {
        QColor colour = rowColour(*node);
        // An invalid colour becomes an empty value, which is how a pre-installed type says that it
        // has no colour of its own.
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    default:
        return {};
    }
}

QVariant SigOutlineModel::toolTip(const SigNode& node, int column) const
{
    switch (column) {
    case Mark:
    case MaximumFileSize:
        return QString();
    case FileTypes:
        return node.fileTypeSigNode() == SigNode::kCategoryNode || isFileType(node) ? title(node) : QStringLiteral("-");
    default:
        return QStringLiteral("-");
    }
}

QColor SigOutlineModel::rowColour(const SigNode& node)
{
    using namespace PlatformColours;
    if (node.fileTypeSigNode() == SigNode::kCategoryNode)
        return node.containsPreInstalledChildren() ? blendedWithWhite(Named::Orange, 0.5f)
                                                   : blendedWithWhite(Named::Blue, 0.75f);
    // A type without a Sig counts as not pre-installed and turns green.
    if (node.fileTypeSigNode() == SigNode::kFileTypeNode && !(node.sig() && node.sig()->preInstalled()))
        return blendedWithWhite(Named::Green, 0.75f);
    return {};
}

bool SigOutlineModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    SigNode* node = nodeOf(index);
    // The placeholder and nodes of other kinds take no edits, and without an owner there is nobody
    // to carry them out.
    if (!node || !owner_ || !isShownKind(*node) || isPlaceholder(node))
        return false;
    if (index.column() == Mark && role == Qt::CheckStateRole) {
        // Any state but Unchecked marks the node: Qt's standard delegate sends Checked for a click
        // on a partly marked category, so the click marks rather than unmarks. No dataChanged
        // here, since other rows may change too and the owner repaints them.
        owner_->sigOutlineMarkClicked(*node, value.toInt() != Qt::Unchecked);
        return true;
    }
    if (index.column() == MaximumFileSize && role == Qt::EditRole && isFileType(*node)) {
        bool number = false;
        qlonglong megabytes = value.toLongLong(&number);
        // The number is tested in 64 bits before the cast, which would turn 4294967297 into 1.
        // Zero, negative numbers and text that is no number are refused.
        if (!number || megabytes < 1 || megabytes > static_cast<qlonglong>(NewSigForm::kLargestMaximumSize))
            return false;
        owner_->sigOutlineSizeEdited(*node, static_cast<uint32_t>(megabytes));
        // The view reads the size back through data; a new size stays in memory even when the
        // catalogue file could not be written.
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
        return true;
    }
    return false;
}

Qt::ItemFlags SigOutlineModel::flags(const QModelIndex& index) const
{
    const SigNode* node = nodeOf(index);
    if (!node)
        return Qt::NoItemFlags;
    // The placeholder is only a message.
    if (isPlaceholder(node))
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (node->children().empty())
        flags |= Qt::ItemNeverHasChildren;
    if (index.column() == Mark && isShownKind(*node))
        flags |= Qt::ItemIsUserCheckable;
    if (index.column() == MaximumFileSize && isFileType(*node))
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant SigOutlineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    QString text = identifier(section);
    // identifier gives a null text for an unknown column, which becomes an empty value.
    return text.isNull() ? QVariant() : QVariant(text);
}

QHash<int, QByteArray> SigOutlineModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractItemModel::roleNames();
    names.insert(CellValueRole, "cellValue");
    names.insert(BackgroundColorForRowRole, OutlineViewSigBGColor::kBackgroundColorForRowRoleName);
    return names;
}
