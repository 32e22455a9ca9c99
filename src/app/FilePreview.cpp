/*
 * Fills the preview window with the selected file as a picture, as text or as playing media. A
 * request passes the checks in preview, then begin resets the window, picks the kind and gives the
 * read to a worker. The worker returns a closure holding the window changes, which stores the
 * bytes and shows them. Media takes one more step, since the player reports later through
 * movieLoaded or movieFailed. Those steps rely on the bytes, kind and file details kept in
 * members, so these are set before the step that reads them.
 */
#include "FilePreview.h"

#include "AlertPresenter.h"
#include "Artwork.h"
#include "DMedia.h"
#include "Id3Tag.h"
#include "InterfacePictures.h"
#include "NewDirViewHelper.h"
#include "PreviewFileTypes.h"
#include "PreviewPlayer.h"
#include "PreviewText.h"
#include "SystemIcons.h"
#include "Volume.h"

#include <QBuffer>
#include <QImageReader>
#include <QMediaMetaData>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

const char* const kWarning =
    "It is strongly recommended to save \"Recovery Session\" before proceeding further. Though every care has "
    "been taken to avoid unexpected errors, large corrupted files might cause software to become unstable and "
    "delay the preview display. Saving \"Recovery Session\" would be helpful to reload the tree which avoids "
    "rescanning the drive in unstable conditions or if any unexpected errors occur.";

// The size is tested first so that the comparison stays inside the buffer, also when it is empty.
bool beginsWithId3(const std::vector<uint8_t>& data)
{
    return data.size() >= 3 && std::memcmp(data.data(), "ID3", 3) == 0;
}

// The picture the bytes make: null when no image reader takes them (readable false) or they
// are damaged.
QImage imageFrom(std::span<const uint8_t> bytes, bool* readable = nullptr)
{
    // fromRawData does not copy, so the bytes must stay alive until the reader is done; the
    // returned image has its own pixels.
    QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer buffer(&raw);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const bool canRead = reader.canRead();
    if (readable)
        *readable = canRead;
    // A null image with readable true means damaged data, while readable false means no picture
    // format was recognised. previewImage treats the two differently.
    return canRead ? reader.read() : QImage();
}

} // namespace

FilePreview::FilePreview(PreviewWindow& window, const InterfacePictures& pictures,
    std::function<AlertPresenter&()> alerts, std::function<Selection()> selection, PreviewReaders::Post toMainThread,
    PreviewReaders::Register registerReader)
    : window_(window), pictures_(pictures), alerts_(std::move(alerts)), selection_(std::move(selection)),
      imageTypes_(PreviewFileTypes::images()), movieTypes_(PreviewFileTypes::movies()),
      qtMovie_(std::make_unique<PreviewPlayer>(window.previewMovie)),
      readers_(std::move(toMainThread), std::move(registerReader))
{
    // The text is shown, never edited or picked out.
    window_.previewText->setReadOnly(true);
    window_.previewText->setTextInteractionFlags(Qt::NoTextInteraction);
    window_.previewText->setUndoRedoEnabled(false);
    lyricsTimer_.setSingleShot(true);
    // These connections have no context object; they end with their senders, which are members
    // here.
    QObject::connect(&lyricsTimer_, &QTimer::timeout, [this] { showLyricsStep(); });
    QObject::connect(qtMovie_.get(), &PreviewPlayer::loaded, [this] { movieLoaded(); });
    QObject::connect(qtMovie_.get(), &PreviewPlayer::failed, [this] { movieFailed(); });
}

FilePreview::~FilePreview() = default;

// Starting

void FilePreview::preview()
{
    Selection selected = selection_();
    if (!selected.item)
        return;
    // A folder only updates a window that is already open; it does not open one.
    if (selected.item->fileType() != kNewDirFile && !window_.isVisible())
        return;
    if (readers_.numPreviewAttempts() >= 2)
        return;
    // Asked last, so that a request refused above does not use up the one warning.
    if (!warnedOrAccepted(selected.volume.get()))
        return;
    readers_.request([this] { begin(); });
}

// Lets the preview go on without asking when there is no volume, its session is saved or the
// warning has been shown.
bool FilePreview::warnedOrAccepted(Volume* volume)
{
    if (!volume || volume->scanInfoSaved || volume->previewWarningShown)
        return true;
    // Set before the answer is known, so "Go Back" uses up the warning too: the next preview of
    // this volume goes ahead without it.
    volume->setPreviewWarningShown(true);
    return alerts_().runModal("Information", kWarning, {"Go Back", "Preview"}) == 1;
}

void FilePreview::begin()
{
    // The lyrics and the player still belong to the previous file, so both stop before
    // previewData_ is cleared below.
    setAbortScrollLyrics(true);
    nilQTMovie();
    // Read anew, since the selection can differ from the one that preview checked, or be gone.
    Selection selected = selection_();
    if (!selected.item) {
        setPreviewIconImageView(QIcon());
        setPreviewImageImageView(QIcon());
        setMovieStatusTextField(QString());
        setPreviewFileNameTextField(QString());
        selectPreviewTab(QStringLiteral("Image"));
        return;
    }
    previewData_.clear();
    setPreviewIconImageView(QIcon());
    setPreviewFileNameTextField(QString());
    selectPreviewTab(QStringLiteral("Image"));
    // Stays until the worker's closure replaces it with the content or the failure picture.
    setPreviewImageImageView(pictures_.preview_Loading);
    setPreviewHDir(selected.item);
    NewDir& node = *selected.item->newDir();
    // A folder shows just its icon and name; no read is started.
    if (selected.item->fileType() != kNewDirFile) {
        setPreviewIconImageView(SystemIcons::folder());
        setPreviewImageImageView(QIcon());
        setPreviewFileNameTextField(selected.item->fileName());
        setPreviewTextTextField(QString());
        setMovieStatusTextField(QString());
        showWindow();
        return;
    }
    showWindow();
    setPreviewFileNameTextField(selected.item->fileName());
    const QString extension = selected.item->extension();
    setPreviewIconImageView(extension.isEmpty() ? SystemIcons::document() : SystemIcons::forExtension(extension));
    setPreviewTextTextField(QString());
    setMovieStatusTextField(QString());
    const PreviewKind::Kind kind =
        PreviewKind::choose(extension.toStdString(), node.fileSize, imageTypes_, movieTypes_);
    setSupportedFileType(kind);
    // Nothing can be read without a volume, so the failure picture is shown at once.
    if (!selected.volume) {
        previewAfterThreadAbort();
        return;
    }
    // The closures get these values as a copy and need not go back to the node. The block size is
    // sectors times bytes per sector, so 8 sectors of 512 bytes give 4096; the cast makes the
    // product 64 bits wide.
    const Shown shown{node.fileSize, extension, uint64_t(node.sectorsPerBlock) * selected.volume->u32BytesInSector,
        node.dataExtCount != 0 && node.dataExtList != nullptr};
    // A plain pointer that keeps nothing alive: the node must outlast the read. The volume is held
    // by the shared pointer captured along with it.
    const NewDir* file = &node;
    std::shared_ptr<const Volume> volume = selected.volume;
    // Text needs only its first block, so the rest of the file is not read.
    if (kind == PreviewKind::Text) {
        // The outer lambda does the reading and must not touch widgets; every window change
        // belongs in the closure it returns.
        readers_.run([this, volume, file, shown](const std::atomic<bool>& stop) {
            PreviewReads::Result block = PreviewReads::firstBlock(*volume, *file, stop);
            return std::function<void()>([this, shown, block = std::move(block)] { previewTextData(shown, block); });
        });
        return;
    }
    readers_.run([this, volume, file, shown, kind](const std::atomic<bool>& stop) {
        PreviewReads::Result data = PreviewReads::getPreviewData(*volume, *file, stop);
        // Decoded here, so that a large picture keeps the window responsive.
        Decoded decoded;
        if (data.status == PreviewReads::Status::Loaded && kind == PreviewKind::Image)
            decoded.image = imageFrom(data.bytes, &decoded.readable);
        // Mutable, because the bytes are moved out of the closure into previewData_ rather than
        // copied.
        return std::function<void()>([this, shown, data = std::move(data), decoded = std::move(decoded)]() mutable {
            // Any status but Loaded ends in the failure picture.
            if (data.status != PreviewReads::Status::Loaded) {
                previewAfterThreadAbort();
                return;
            }
            // Stored first, because the showing methods and movieLoaded take the bytes from
            // previewData_.
            assignPreviewData(std::move(data.bytes));
            previewDataLoaded(shown, decoded);
        });
    });
}

void FilePreview::showWindow()
{
    window_.show();
    window_.raise();
    window_.activateWindow();
}

// Showing

void FilePreview::previewDataLoaded(const Shown& shown, const Decoded& decoded)
{
    if (supportedFileType_ == PreviewKind::Image)
        previewImage(shown, decoded);
    else if (supportedFileType_ == PreviewKind::Movie)
        previewMovie(shown);
}

void FilePreview::previewImage(const Shown& shown, const Decoded& decoded)
{
    selectPreviewTab(QStringLiteral("Image"));
    setPreviewTextTextField(QString());
    nilQTMovie();
    if (!decoded.readable) {
        // Not a picture after all: its first block as text, from the bytes in memory (what
        // lies in the block past the file's size is never shown).
        previewTextData(shown, PreviewReads::blockOf(previewData_, shown.blockBytes));
        return;
    }
    // A reader took the format but could not decode the content, so this counts as damaged and not
    // as text.
    if (decoded.image.isNull()) {
        setPreviewImageImageView(pictures_.preview_Failed);
        return;
    }
    setPreviewImageImageView(QIcon(QPixmap::fromImage(decoded.image)));
}

// Serves both files chosen as text and supposed pictures that no image reader accepts.
void FilePreview::previewTextData(const Shown& shown, const PreviewReads::Result& firstBlock)
{
    setPreviewImageImageView(QIcon());
    nilQTMovie();
    selectPreviewTab(QStringLiteral("Text"));
    // The Text tab is already selected here, so without data it shows the blank text that was set
    // earlier.
    if (!shown.hasExtents || firstBlock.status != PreviewReads::Status::Loaded)
        return;
    setPreviewTextTextField(QString::fromStdString(PreviewText::printable(firstBlock.bytes, shown.fileSize)));
}

// Clears what the previous file left and starts loading. The tab changes only when the player
// reports back.
void FilePreview::previewMovie(const Shown& shown)
{
    setAbortScrollLyrics(true);
    setPreviewTextTextField(QString());
    window_.posterView->setPicture(QIcon());
    window_.bigPosterView->setPicture(QIcon());
    for (QLabel* field : {window_.movieName, window_.movieArtist, window_.movieAlbum, window_.movieDuration})
        field->clear();
    setTextFieldScrollLyrics(QStringLiteral(" "));
    nilQTMovie();
    window_.movieSizeLoaded->clear();
    // The share of the file that was read: 5 MB of 20 MB gives "Loaded 25.00 %". A size of 0 gives
    // 0 instead of a division by zero.
    const float loaded = shown.fileSize ? float(previewData_.size()) / float(shown.fileSize) * 100.0f : 0.0f;
    movieLoadedText_ = QString::asprintf("Loaded %.2f %%", double(loaded));
    // The loaded text and the file's details are kept before load is called, as movieLoaded reads
    // both.
    movieShown_ = shown;
    qtMovie_->load(previewData_, shown.extension);
}

void FilePreview::movieLoaded()
{
    const Shown& shown = movieShown_;
    const QString& loadedText = movieLoadedText_;
    setMovieStatusTextField(QStringLiteral(" "));
    window_.movieSizeLoaded->setText(loadedText);
    const QMediaMetaData meta = qtMovie_->metaData();
    const QString title = meta.stringValue(QMediaMetaData::Title);
    // A title equal to the player's own reference name does not come from the file, so the name
    // stays empty.
    if (title != PreviewPlayer::referenceName(shown.extension))
        window_.movieName->setText(title);
    // The album artist stands in only when no contributing artist is given.
    QString artist = meta.stringValue(QMediaMetaData::ContributingArtist);
    if (artist.isEmpty())
        artist = meta.stringValue(QMediaMetaData::AlbumArtist);
    window_.movieArtist->setText(artist);
    window_.movieAlbum->setText(meta.stringValue(QMediaMetaData::AlbumTitle));
    // In milliseconds: 3725400 becomes 3725.4 seconds and reads 0:01:02:05. Without a positive
    // duration the field stays empty and no lyrics scroll.
    const qint64 durationMs = qtMovie_->durationMs();
    if (durationMs > 0)
        window_.movieDuration->setText(QStringLiteral("Duration: ")
            + QString::fromStdString(DMedia::getTimeFormStringForInterval(double(durationMs) / 1000.0)));
    std::u16string lyrics;
    if (durationMs > 0 && beginsWithId3(previewData_))
        lyrics = Id3Tag::lyrics(previewData_);
    if (!lyrics.empty())
        scrollLyrics(lyrics, double(durationMs) / 1000.0, lyrics.size());
    else
        setTextFieldScrollLyrics(QString());
    // Tried in order: the thumbnail, the cover art, then the picture in the ID3 tag. If all fail,
    // the poster views stay empty as previewMovie left them.
    QImage poster = meta.value(QMediaMetaData::ThumbnailImage).value<QImage>();
    if (poster.isNull())
        poster = meta.value(QMediaMetaData::CoverArtImage).value<QImage>();
    if (poster.isNull() && beginsWithId3(previewData_))
        poster = imageFrom(Id3Tag::picture(previewData_));
    if (!poster.isNull()) {
        QIcon picture(QPixmap::fromImage(poster));
        window_.posterView->setPicture(picture);
        window_.bigPosterView->setPicture(picture);
    }
    // The big cover takes a sound's picture place; a movie shows its own.
    window_.previewMovie->setVisible(qtMovie_->showsVideo());
    window_.bigPosterView->setVisible(!qtMovie_->showsVideo());
    selectPreviewTab(QStringLiteral("Movie"));
    qtMovie_->play();
}

// Shows the failure on the Image tab, since the Movie tab is selected only after a successful
// load.
void FilePreview::movieFailed()
{
    qtMovie_->release();
    setMovieStatusTextField(QStringLiteral("!Error: could not initialize"));
    selectPreviewTab(QStringLiteral("Image"));
    setPreviewImageImageView(pictures_.preview_Failed);
}

void FilePreview::previewAfterThreadAbort()
{
    selectPreviewTab(QStringLiteral("Image"));
    setPreviewImageImageView(pictures_.preview_Failed);
}

// Closing

void FilePreview::previewClose()
{
    readers_.stop();
    setPreviewImageImageView(QIcon());
    window_.previewText->clear();
    setAbortScrollLyrics(true);
    nilQTMovie();
    // The window is closed but remains in use: showWindow brings the same one back for the next
    // preview.
    window_.close();
}

// The lyrics

void FilePreview::scrollLyrics(std::u16string text, double durationSeconds, size_t characterCount)
{
    // Ends a scroll in progress with its timer, so that an old timeout cannot advance the new
    // text. The first step is shown at once.
    setAbortScrollLyrics(true);
    scroll_.emplace(std::move(text), durationSeconds, characterCount);
    showLyricsStep();
}

// Shows one step and arms the single-shot timer for the next, so the scroll drives itself until
// next returns nothing; then the field is blanked.
void FilePreview::showLyricsStep()
{
    if (!scroll_)
        return;
    std::optional<LyricsScroll::Step> step = scroll_->next();
    if (!step) {
        scroll_.reset();
        setTextFieldScrollLyrics(QStringLiteral(" "));
        return;
    }
    setTextFieldScrollLyrics(QString::fromStdU16String(step->text));
    // Seconds become whole milliseconds, so 0.25 gives 250. The clamp turns a negative time into 0
    // and keeps a huge one within int, where the conversion would otherwise be undefined.
    lyricsTimer_.start(int(std::clamp(step->seconds * 1000.0, 0.0, double(std::numeric_limits<int>::max()))));
}

// The setters

void FilePreview::setPreviewThreadAbort(bool abort)
{
    // Passing false does nothing; it does not restart a stopped reader.
    if (abort)
        readers_.stop();
}

void FilePreview::setAbortScrollLyrics(bool abort)
{
    // Without a scroll in progress the lyrics field is left alone, so callers may ask for the stop
    // at any time.
    if (!abort || !scroll_)
        return;
    lyricsTimer_.stop();
    scroll_.reset();
    setTextFieldScrollLyrics(QStringLiteral(" "));
}

void FilePreview::setPreviewHDir(NewDirViewHelper* item)
{
    // Keeps the node itself and not the outline's helper object; a null item clears it.
    previewHDir_ = item ? item->newDir() : nullptr;
}

void FilePreview::setPreviewIconImageView(const QIcon& icon)
{
    window_.previewIcon->setPicture(icon);
}

void FilePreview::setPreviewImageImageView(const QIcon& picture)
{
    window_.previewImage->setPicture(picture);
}

void FilePreview::setPreviewImageImageView(const QString& name)
{
    window_.previewImage->setPicture(Artwork::picture(name));
}

void FilePreview::setPreviewFileNameTextField(const QString& text)
{
    window_.previewFileName->setText(text);
}

void FilePreview::setPreviewTextTextField(const QString& text)
{
    // A null string, as QString() gives, becomes a single space, while an empty but non-null one
    // stays empty.
    window_.previewText->setPlainText(text.isNull() ? QStringLiteral(" ") : text);
}

void FilePreview::setMovieStatusTextField(const QString& text)
{
    window_.movieStatus->setText(text);
}

void FilePreview::nilQTMovie()
{
    // Lets go of the media only; the player object is reused by the next load.
    qtMovie_->release();
}

void FilePreview::selectPreviewTab(const QString& identifier)
{
    // Tabs are matched by their visible title, so the labels must stay "Image", "Movie" and "Text"
    // as the callers pass them. With no match the current tab stays.
    for (QWidget* tab : {window_.previewTabImage, window_.previewTabMovie, window_.previewTabText})
        if (window_.previewTabs->tabText(window_.previewTabs->indexOf(tab)) == identifier)
            window_.previewTabs->setCurrentWidget(tab);
}

void FilePreview::setTextFieldScrollLyrics(const QString& text)
{
    window_.textFieldLyrics->setText(text);
}
