#pragma once

#include "PictureView.h"

#include <cstdint>

// The gauge beside the signature list: its picture (the "gradient-thick" artwork) is drawn
// stretched over the whole view and shows over the share of marked file types from the left;
// the rest is covered. setNumMarkedSig does not redraw; the caller asks for it.
class ColorGradientView : public PictureView {
    Q_OBJECT

public:
    explicit ColorGradientView(QWidget* parent = nullptr);

    int32_t numMarkedSig() const { return numMarkedSig_; }
    int32_t numTotalSig() const { return numTotalSig_; }
    void setNumMarkedSig(int32_t marked, int32_t total);

    // The width over which the picture shows, in single precision as the gauge draws it:
    // marked × (width / total), within 0 and the width. With no file types (total 0 or less)
    // nothing shows.
    static float uncoveredWidth(float width, int32_t marked, int32_t total);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int32_t numMarkedSig_ = 0;
    // Until the controller first sets it: the size of the built-in catalogue.
    int32_t numTotalSig_ = 228;
};
