#include "Artwork.h"

#include <QFile>

QIcon Artwork::picture(const QString& name)
{
    QString path = QStringLiteral(":/pictures/") + name + QStringLiteral(".svg");
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

QIcon Artwork::applicationIcon()
{
    return picture(QStringLiteral("file-recovery"));
}

QIcon Artwork::launcherIcon()
{
    return picture(QStringLiteral("file-recovery-helper"));
}
