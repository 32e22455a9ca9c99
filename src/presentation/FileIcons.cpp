/*
 * Produces the small name-cell icons and caches the finished pixmaps. A request becomes a key made
 * of entry kind, extension and deleted state; on a miss, makeIcon fetches the system icon,
 * normalises its size and draws the overlay, and the result is stored under that key.
 */
#include "FileIcons.h"

#include "SharedPictures.h"
#include "SystemIcons.h"

#include <QPainter>

namespace {

enum : uint16_t { kFolder = 1 };

bool isRtfd(const QString& extension)
{
    // Only these three spellings count; a folder with another mix of cases gets the plain folder
    // icon.
    return extension == QLatin1String("rtfd") || extension == QLatin1String("RTFD") ||
        extension == QLatin1String("Rtfd");
}

QIcon iconOfEntry(uint16_t kind, const QString& extension)
{
    if (kind == kFolder)
        return isRtfd(extension) ? SystemIcons::forExtension(extension) : SystemIcons::folder();
    return extension.isEmpty() ? SystemIcons::document() : SystemIcons::forExtension(extension);
}

} // namespace

QPixmap FileIcons::makeIcon(uint16_t kind, const QString& extension, bool deleted)
{
    const QSize size(kIconSize, kIconSize);
    QPixmap icon = iconOfEntry(kind, extension).pixmap(size);
    // A transparent square stands in for a missing icon, because a painter cannot draw the overlay
    // on a null pixmap.
    if (icon.isNull()) {
        icon = QPixmap(size);
        icon.fill(Qt::transparent);
    } else if (icon.deviceIndependentSize().width() != kIconSize) {
        icon = icon.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (deleted && !deleteOverlay_6.isNull()) {
        QPainter painter(&icon);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        deleteOverlay_6.paint(&painter, QRect(QPoint(10, 0), sharedPictureSize(deleteOverlay_6)));
    }
    return icon;
}

QPixmap FileIcons::iconFor(uint16_t kind, const QString& extension, bool deleted)
{
    // Folders other than RTFD ones share one icon whatever their extension.
    QString kindKey = kind == kFolder ? (isRtfd(extension) ? QStringLiteral("d:") + extension : QStringLiteral("d"))
                                      : QStringLiteral("f:") + extension;
    // Sample keys are "d/-" for a plain folder and "f:txt/x" for a deleted text file.
    QString key = kindKey + (deleted ? QStringLiteral("/x") : QStringLiteral("/-"));
    if (QPixmap* cached = cache_.object(key))
        return *cached;
    auto* made = new QPixmap(makeIcon(kind, extension, deleted));
    // Copied before the insert, since the cache then owns the object and may delete it.
    QPixmap result = *made;
    cache_.insert(key, made);
    return result;
}
