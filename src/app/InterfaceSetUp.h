#pragma once

#include <QPoint>
#include <QRect>

#include <optional>

class MainWindow;
class QAbstractItemDelegate;
class TreeOutlineModel;
struct InterfacePictures;

// The steps of the interface set-up that work on the window alone; the controller's
// awakeFromNib runs them in their order between its own.
class InterfaceSetUp {
public:
    // Picture pairs, identifiers and reset flags of every picture button, each showing its
    // normal picture.
    static void setUpPictureButtons(MainWindow& window, const InterfacePictures& pictures);
    // " " into the scan's and the search's time, status and progress fields.
    static void blankProgressFields(MainWindow& window);
    // The gauge's picture and the label under it.
    static void setUpRecoverySpeedGauge(MainWindow& window, const InterfacePictures& pictures);
    // The texts of both find fields and their result fields, the catalogue find's stepper,
    // the raw-search box unticked.
    static void setUpFindFields(MainWindow& window);
    // Find and preview buttons wait for something to act on.
    static void disableTreeButtons(MainWindow& window);
    // The preview window's top-left corner: 5 points right of and 6 points below the top-left
    // corner of the available screen area, or of the origin without a screen.
    static QPoint previewWindowTopLeft(const std::optional<QRect>& availableGeometry);
    static void placePreviewWindow(MainWindow& window);
    static void setToolTips(MainWindow& window);
    // The tree screen's totals, the catalogue reload button, the movie view's aspect.
    static void setUpTreeAndPreview(MainWindow& window);
    // The tree outline over its model, with the name and status cells in their columns and
    // the columns' widths; the name column takes what the others leave.
    static void setUpTreeOutline(MainWindow& window, TreeOutlineModel& model, QAbstractItemDelegate& nameCell,
        QAbstractItemDelegate& completeCell);
    // The start screen of the product variant: the main screen for 0; for 1 to 3 the goal's
    // own screen with its pictures and without its way back.
    static void showStartScreen(MainWindow& window, const InterfacePictures& pictures, int usingWhichPart);
};
