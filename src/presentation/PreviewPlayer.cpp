#include "PreviewPlayer.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>

PreviewPlayer::PreviewPlayer(QVideoWidget* view, QObject* parent) : QObject(parent), view_(view) {}

PreviewPlayer::~PreviewPlayer()
{
    release();
}

void PreviewPlayer::load(const std::vector<uint8_t>& bytes, const QString& extension)
{
    release();
    told_ = false;
    bytes_ = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    buffer_ = std::make_unique<QBuffer>(&bytes_);
    buffer_->open(QIODevice::ReadOnly);
    audio_ = std::make_unique<QAudioOutput>();
    player_ = std::make_unique<QMediaPlayer>();
    player_->setAudioOutput(audio_.get());
    player_->setVideoOutput(view_);
    auto tell = [this](bool ok) {
        if (told_)
            return;
        told_ = true;
        if (ok)
            emit loaded();
        else
            emit failed();
    };
    connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this, [tell](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::LoadedMedia)
            tell(true);
        else if (status == QMediaPlayer::InvalidMedia)
            tell(false);
    });
    connect(player_.get(), &QMediaPlayer::errorOccurred, this, [tell](QMediaPlayer::Error error) {
        if (error != QMediaPlayer::NoError)
            tell(false);
    });
    if (!player_->isAvailable()) {
        tell(false);
        return;
    }
    player_->setSourceDevice(buffer_.get(), QUrl(referenceName(extension)));
}

void PreviewPlayer::play()
{
    if (player_)
        player_->play();
}

void PreviewPlayer::release()
{
    if (player_) {
        player_->disconnect(this);
        player_->stop();
        player_->setVideoOutput(nullptr);
        player_.reset();
    }
    audio_.reset();
    buffer_.reset();
    bytes_.clear();
}

qint64 PreviewPlayer::durationMs() const
{
    return player_ ? player_->duration() : 0;
}

bool PreviewPlayer::hasVideo() const
{
    return player_ && player_->hasVideo();
}

QMediaMetaData PreviewPlayer::metaData() const
{
    return player_ ? player_->metaData() : QMediaMetaData();
}

bool PreviewPlayer::available()
{
    return !QMediaFormat().supportedFileFormats(QMediaFormat::Decode).isEmpty();
}

void PreviewPlayer::preferMemoryPlayback()
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}
