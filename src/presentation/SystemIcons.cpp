/*
 * Looks up desktop icons by theme name and falls back to the application's own picture when the
 * theme has none; forExtension goes through the MIME database and ends at document().
 */
#include "SystemIcons.h"

#include "Artwork.h"

#include <QMimeDatabase>

namespace {

QIcon themed(const char* themeName, const char* fallback)
{
    return QIcon::fromTheme(QString::fromUtf8(themeName), Artwork::picture(QString::fromUtf8(fallback)));
}

} // namespace

QIcon SystemIcons::folder()
{
    return themed("folder", "system-folder");
}

QIcon SystemIcons::document()
{
    return themed("text-x-generic", "system-document");
}

QIcon SystemIcons::hardDisk()
{
    return themed("drive-harddisk", "system-drive-harddisk");
}

QIcon SystemIcons::removableMedium()
{
    return themed("drive-removable-media", "system-drive-removable");
}

QIcon SystemIcons::forExtension(const QString& extension)
{
    if (extension.isEmpty())
        return document();
    // Only the name is matched, so no such file need exist; an unknown extension gives the default
    // type, caught below.
    QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + extension, QMimeDatabase::MatchExtension);
    if (type.isDefault())
        return document();
    return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), document()));
}
