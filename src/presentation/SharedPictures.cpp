/*
 * Fills the global icons and records each one's own size under its cache key, which copies of an
 * icon share, so sharedPictureSize can look up a copy too. Until loadSharedPictures has run, the
 * globals are null icons.
 */
#include "SharedPictures.h"

#include "Artwork.h"

#include <QHash>

namespace {

// Own sizes by the pictures' cache keys, recorded as they are loaded.
QHash<qint64, QSize>& ownSizes()
{
    static QHash<qint64, QSize> sizes;
    return sizes;
}

} // namespace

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
    // Sizes from an earlier load are dropped, so the table holds only this load's pictures.
    ownSizes().clear();
    for (const auto& [picture, name] : pictures) {
        *picture = Artwork::picture(QString::fromUtf8(name));
        if (!picture->isNull())
            ownSizes().insert(picture->cacheKey(), Artwork::pictureSize(QString::fromUtf8(name)));
    }
}

QSize sharedPictureSize(const QIcon& picture)
{
    if (picture.isNull())
        return {};
    QSize size = ownSizes().value(picture.cacheKey());
    // An unknown key yields a default QSize of (-1, -1), which is invalid and leads to the icon's
    // own list of sizes.
    if (size.isValid() && !size.isEmpty())
        return size;
    QList<QSize> sizes = picture.availableSizes();
    return sizes.isEmpty() ? QSize(16, 16) : sizes.first();
}
