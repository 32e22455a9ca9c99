#pragma once

#include <QTreeView>

// The catalogue outline. Rows whose model gives them a colour are drawn on it across their
// whole width, over the outline's own background; the rest show that background. Only a
// model that names the role among its roleNames is asked.
class OutlineViewSigBGColor : public QTreeView {
    Q_OBJECT

public:
    // A row's colour (a QColor) on its first column, or nothing.
    static constexpr int BackgroundColorForRowRole = Qt::UserRole + 2;
    static constexpr const char* kBackgroundColorForRowRoleName = "backgroundColorForRow";

    explicit OutlineViewSigBGColor(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    // Whether the model set answers BackgroundColorForRowRole.
    bool delegateRespondsToBackgroundColorForRow() const { return delegateRespondsToBackgroundColorForRow_; }

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    bool delegateRespondsToBackgroundColorForRow_ = false;
};
