#include "PreviewPlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QBuffer>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QMimeDatabase>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>

PreviewPlayer::PreviewPlayer(QVideoWidget* view, QObject* parent) : QObject(parent), view_(view)
{
}

PreviewPlayer::~PreviewPlayer()
{
    release();
}

void PreviewPlayer::load(const std::vector<uint8_t>& bytes, const QString& extension)
{
    release();
    told_ = false;
    showsVideo_ = false;
    bytes_ = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    buffer_ = std::make_unique<QBuffer>(&bytes_);
    buffer_->open(QIODevice::ReadOnly);
    player_ = std::make_unique<QMediaPlayer>();
    // Qt 6.4's FFmpeg backend crashes playing sound to an output when the machine has no
    // sound device; without one, a movie plays silently.
    if (!QMediaDevices::defaultAudioOutput().isNull()) {
        audio_ = std::make_unique<QAudioOutput>();
        player_->setAudioOutput(audio_.get());
    }
    const bool sound = isSoundFormat(extension);
    const uint64_t load = ++loads_;
    // Told from the event loop, never from within the player's own signal, so that the
    // answer may release the player; an answer of an earlier load is dropped.
    auto answer = [this, sound, load](bool ok) {
        if (load != loads_ || told_ || !player_)
            return;
        told_ = true;
        if (!ok) {
            emit failed();
            return;
        }
        // A sound file's "video" is its cover, which Qt 6.4's FFmpeg backend cannot draw (it
        // divides by its frame rate of 0): the cover is shown apart and the view left out.
        if (!sound)
            player_->setVideoOutput(view_);
        showsVideo_ = !sound && player_->hasVideo();
        emit loaded();
    };
    auto tell = [this, answer](bool ok) { QTimer::singleShot(0, this, [answer, ok] { answer(ok); }); };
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

bool PreviewPlayer::isSoundFormat(const QString& extension)
{
    return QMimeDatabase()
        .mimeTypeForFile(referenceName(extension), QMimeDatabase::MatchExtension)
        .name()
        .startsWith(QStringLiteral("audio/"));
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
