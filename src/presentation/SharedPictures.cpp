#include "SharedPictures.h"

#include "Artwork.h"

QIcon imageStar0_5, imageStar1_, imageStar1_5, imageStar2_, imageStar2_5, imageStar3_, imageStar3_5, imageStar4_,
    imageStar4_5, imageStar5_;
QIcon deleteOverlay_6;
QIcon red, green, grey;

void loadSharedPictures()
{
    const std::pair<QIcon*, const char*> pictures[] = {{&imageStar0_5, "0_5"}, {&imageStar1_, "1_"},
        {&imageStar1_5, "1_5"}, {&imageStar2_, "2_"}, {&imageStar2_5, "2_5"}, {&imageStar3_, "3_"},
        {&imageStar3_5, "3_5"}, {&imageStar4_, "4_"}, {&imageStar4_5, "4_5"}, {&imageStar5_, "5_"},
        {&deleteOverlay_6, "DeleteOverlay_6"}, {&red, "red"}, {&green, "green"}, {&grey, "grey"}};
    for (const auto& [picture, name] : pictures)
        *picture = Artwork::picture(QString::fromUtf8(name));
}
