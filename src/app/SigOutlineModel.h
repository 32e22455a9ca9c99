#pragma once

#include "OutlineCellSig.h"
#include "OutlineViewSigBGColor.h"

#include <QAbstractItemModel>
#include <QColor>

#include <cstdint>
#include <functional>

class SigCatalogueEditor;
class SigNode;
class SigOutlineOwner;

// The catalogue outline (outlineViewSig) as a read-only model over the editor's catalogue. It
// copies nothing: an index's internal pointer is its SigNode, the top rows are the editor's
// categories (or its placeholder row while the catalogue is empty), a category's rows its
// file types. Every value is read from the node when asked. Edits of a mark or a maximum
// size go to the owner. Main thread only; the catalogue changes its rows only inside
// reloadData.
class SigOutlineModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Column { FileTypes, Mark, MaximumFileSize, ColumnCount };
    // The "File Types" cell's value (OutlineCellSigValue), for OutlineCellSig.
    static constexpr int CellValueRole = OutlineCellSig::CellValueRole;
    // The row colour, for OutlineViewSigBGColor.
    static constexpr int BackgroundColorForRowRole = OutlineViewSigBGColor::BackgroundColorForRowRole;
    // "File Types", "Mark", "Maximum File Size to recover".
    static QString identifier(int column);

    // owner may be null (then nothing can be edited).
    SigOutlineModel(const SigCatalogueEditor& editor, SigOutlineOwner* owner, QObject* parent = nullptr);

    // Resets the outline around change, which may add, remove or replace rows of the
    // catalogue: no row is read between the old rows going and the new ones coming.
    void reloadData(const std::function<void()>& change = {});
    // After marks changed: every row's mark is told changed.
    void reloadMarks();
    bool showsPlaceholder() const;
    // The node of an index (null for the invalid one) and the index of a node shown.
    static SigNode* nodeOf(const QModelIndex& index);
    QModelIndex indexOf(const SigNode* node, int column = FileTypes) const;

    // Built-in types show the outline's own background (an invalid colour); a category with
    // built-in types is orange, another category blue, a type added by the user green, each
    // blended with white.
    static QColor rowColour(const SigNode& node);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // A mark (Qt::CheckStateRole; a mixed box clicked marks) or, for a file type, a maximum
    // size of 1 to 50000 MB (Qt::EditRole); any other value is refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    // The row of a node among its siblings; -1 when it is not shown.
    int rowOf(const SigNode& node) const;
    QVariant toolTip(const SigNode& node, int column) const;
    bool isPlaceholder(const SigNode* node) const;

    const SigCatalogueEditor& editor_;
    SigOutlineOwner* owner_;
};
