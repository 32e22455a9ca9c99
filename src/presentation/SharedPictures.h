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
