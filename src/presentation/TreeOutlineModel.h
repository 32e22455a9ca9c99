#pragma once

#include <QAbstractItemModel>

#include <cstdint>

class NewDirViewHelper;
class TreeOutlineOwner;

// The tree outline (outlineViewData) as a read-only model over the recovered tree. It copies
// nothing: an index's internal pointer is its node's view item, its children are the node's
// current children (through the direct child array), and its parent is found through the
// node's parent and the row kept on the parent's item. One top row shows the shown root's
// item or, when there is none, the placeholder. Every value is read from the node when it
// is asked for. Main thread only; a tree is changed only after the model was reset away
// from it, and a reset is the only way a new tree reaches it.
class TreeOutlineModel : public QAbstractItemModel {
    Q_OBJECT

public:
    // The columns, by their identifiers.
    enum Column { Files, Mark, Complete, Size, FilesCount, ModificationDate, CreateDate, ColumnCount };
    // The "Files" cell's value (OutlineCellValue).
    static constexpr int CellValueRole = Qt::UserRole + 1;
    static QString identifier(int column);

    // The placeholder lives as long as the model; owner may be null (no tool-tip state, no
    // marking).
    TreeOutlineModel(NewDirViewHelper* placeholder, TreeOutlineOwner* owner, QObject* parent = nullptr);

    // Resets the outline to show shownRoot's tree, or the placeholder when it is null.
    void reloadData(NewDirViewHelper* shownRoot);
    NewDirViewHelper* topItem() const { return top_; }
    bool showsPlaceholder() const { return top_ == placeholder_; }
    // The item of an index (null for the invalid one) and the index of an item of the tree
    // shown.
    static NewDirViewHelper* itemOf(const QModelIndex& index);
    QModelIndex indexOf(const NewDirViewHelper* item, int column = Files) const;
    // After a change of marks below and above item: its mark and its children's, then each
    // ancestor's, are told changed.
    void reloadMarks(NewDirViewHelper* item);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant displayValue(const NewDirViewHelper& item, int column) const;
    QVariant toolTip(const NewDirViewHelper& item, int column) const;
    static QVariant markState(const NewDirViewHelper& item);

    NewDirViewHelper* placeholder_;
    NewDirViewHelper* top_;
    TreeOutlineOwner* owner_;
};
