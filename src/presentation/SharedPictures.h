#pragma once

#include <QIcon>

// The pictures the cells draw, loaded once at start-up (loadSharedPictures) and kept for the
// life of the program. Main thread only.

// Validity ratings, half a star to five stars.
extern QIcon imageStar0_5, imageStar1_, imageStar1_5, imageStar2_, imageStar2_5, imageStar3_, imageStar3_5,
    imageStar4_, imageStar4_5, imageStar5_;
// The mark of a deleted entry, drawn over its icon.
extern QIcon deleteOverlay_6;
// The state of a file's data extents.
extern QIcon red, green, grey;

void loadSharedPictures();
// A picture's own size, at which the cells draw it: for a shared picture the size of its
// drawing, for another the first size it has (16 × 16 when it names none); empty when null.
QSize sharedPictureSize(const QIcon& picture);
