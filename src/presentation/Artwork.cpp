/*
 * Looks pictures up by name among the compiled-in resources.
 */
#include "Artwork.h"

#include <QFile>
#include <QImageReader>

namespace {

QString pathOf(const QString& name)
{
    return QStringLiteral(":/pictures/") + name + QStringLiteral(".svg");
}

} // namespace

QIcon Artwork::picture(const QString& name)
{
    QString path = pathOf(name);
    // A QIcon made from a missing file is not null, so the file is checked first to give callers a
    // null icon they can test for.
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

QSize Artwork::pictureSize(const QString& name)
{
    QString path = pathOf(name);
    return QFile::exists(path) ? QImageReader(path).size() : QSize();
}

QIcon Artwork::applicationIcon()
{
    return picture(QStringLiteral("file-recovery"));
}

QIcon Artwork::launcherIcon()
{
    return picture(QStringLiteral("file-recovery-helper"));
}
