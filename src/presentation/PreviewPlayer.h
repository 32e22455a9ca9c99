#pragma once

#include <QByteArray>
#include <QMediaMetaData>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QAudioOutput;
class QBuffer;
class QMediaPlayer;
class QVideoWidget;

// The preview's movie or sound: a media player over a copy of the file's bytes held in
// memory, told the format by the name "abc.<extension>", with its sound to the default
// output (when the machine has one) and its picture in the view. The bytes and their buffer outlive the player that
// reads them. Main thread.
class PreviewPlayer : public QObject {
    Q_OBJECT

public:
    explicit PreviewPlayer(QVideoWidget* view, QObject* parent = nullptr);
    ~PreviewPlayer() override;

    // Releases what was loaded, then opens the bytes: loaded() or failed() follows once, from
    // the event loop, unless another load or a release comes first.
    void load(const std::vector<uint8_t>& bytes, const QString& extension);
    void play();
    // nilQTMovie: stops, takes the picture out of the view and releases the media.
    void release();
    bool hasMedia() const { return player_ != nullptr; }

    // Of the loaded media.
    qint64 durationMs() const;
    // Whether the view shows the media's pictures: a movie's; never a sound file's.
    bool showsVideo() const { return showsVideo_; }
    QMediaMetaData metaData() const;

    static QString referenceName(const QString& extension) { return QStringLiteral("abc.") + extension; }
    // Whether files of the extension hold sound only, by their MIME type.
    static bool isSoundFormat(const QString& extension);
    // Whether the machine has a media framework backend; without one nothing plays.
    static bool available();
    // Before the application object is made: the FFmpeg backend, which plays from memory,
    // unless QT_MEDIA_BACKEND already names one.
    static void preferMemoryPlayback();

signals:
    void loaded();
    void failed();

private:
    QVideoWidget* view_;
    // Declared in the order they are made: the player goes before the buffer and the bytes.
    QByteArray bytes_;
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QAudioOutput> audio_;
    std::unique_ptr<QMediaPlayer> player_;
    uint64_t loads_ = 0;
    bool told_ = false;
    bool showsVideo_ = false;
};
