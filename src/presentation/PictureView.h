#pragma once

#include <QIcon>
#include <QWidget>

// An image view: shows its picture centred and as large as fits, keeping its proportions; a
// bitmap is never enlarged, a picture drawn as SVG is rendered sharp at the size it gets.
class PictureView : public QWidget {
    Q_OBJECT

public:
    explicit PictureView(QWidget* parent = nullptr);

    QIcon picture() const { return picture_; }
    // A null icon shows nothing.
    void setPicture(const QIcon& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon picture_;
};
