#pragma once

#include <QPersistentModelIndex>
#include <QTreeView>

// The outline of the recovered tree. It follows the row under the mouse so its cells can
// draw that row apart; a row is named by the index of its first column, an invalid index
// standing for no row.
class OutlineViewHighlightingRow : public QTreeView {
    Q_OBJECT

public:
    explicit OutlineViewHighlightingRow(QWidget* parent = nullptr);

    bool mouseOverView() const { return mouseOverView_; }
    QModelIndex mouseOverRow() const { return mouseOverRow_; }

    // The mouse entered the outline, moved to a point of its viewport, or left it. Only a
    // move into another row asks for a redraw: of the row left and of the row entered.
    void mouseEntered();
    void mouseMoved(const QPoint& viewportPosition);
    void mouseExited();

protected:
    bool viewportEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // Asks for the row's rectangle, across all columns, to be drawn again.
    virtual void markRowForRedraw(const QModelIndex& row);

private:
    bool mouseOverView_ = false;
    QPersistentModelIndex mouseOverRow_;
    QPersistentModelIndex lastOverRow_;
};
