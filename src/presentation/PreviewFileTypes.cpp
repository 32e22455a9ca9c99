#include "PreviewFileTypes.h"

#include "PreviewKind.h"
#include "PreviewPlayer.h"

#include <QImageReader>
#include <QMediaFormat>
#include <QMimeType>

std::set<std::string> PreviewFileTypes::images()
{
    std::set<std::string> types;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        types.insert(PreviewKind::lowerCase(format.toStdString()));
    return types;
}

std::set<std::string> PreviewFileTypes::movies()
{
    std::set<std::string> types;
    if (!PreviewPlayer::available())
        return types;
    // Qt 6.4's FFmpeg backend plays MP3 but leaves it out of its list of decoded formats, so
    // the list is that of the formats the framework knows.
    for (int f = QMediaFormat::UnspecifiedFormat + 1; f <= QMediaFormat::LastFileFormat; ++f)
        for (const QString& suffix : QMediaFormat(QMediaFormat::FileFormat(f)).mimeType().suffixes())
            types.insert(PreviewKind::lowerCase(suffix.toStdString()));
    return types;
}
