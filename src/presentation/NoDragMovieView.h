#pragma once

#include <QVideoWidget>

// The movie and sound view of the preview window. Nothing can be dragged out of it: the
// preview holds the file's bytes in memory only, and a drag would write them somewhere.
class NoDragMovieView : public QVideoWidget {
    Q_OBJECT

public:
    explicit NoDragMovieView(QWidget* parent = nullptr);

    // No drag operation, for destinations in this program and outside alike.
    static Qt::DropActions draggingSourceOperationMask(bool isLocal);

protected:
    // Swallowed: a drag with the mouse is neither started nor passed on.
    void mouseMoveEvent(QMouseEvent* event) override;
};
