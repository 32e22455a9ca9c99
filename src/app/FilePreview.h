#pragma once

#include "LyricsScroll.h"
#include "MainWindow.h"
#include "PreviewKind.h"
#include "PreviewReaders.h"
#include "PreviewReads.h"

#include <QIcon>
#include <QImage>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class AlertPresenter;
class NewDirViewHelper;
class PreviewPlayer;
class Volume;
struct InterfacePictures;
struct NewDir;

// The preview window's work for the controller (preview:, previewClose: and the steps
// between): the selected file is read on a reader's own thread (PreviewReaders, the reads of
// PreviewReads) into memory and shown as an image, a movie or sound with its details, cover
// and lyrics, or the printable text of its first block; a folder shows its icon and name.
// A reader reads its node while it is registered with the tree's readers; the showing never
// reads a node.
// Made, used and destroyed on the main thread, which never waits for a reader.
class FilePreview {
public:
    // What the tree outline has selected: exactly one row's item, else none.
    struct Selection {
        NewDirViewHelper* item = nullptr;
        std::shared_ptr<Volume> volume;
    };

    // registerReader registers each reader with the tree's owner, which stops it and waits
    // for it before the tree is changed or freed.
    FilePreview(PreviewWindow& window, const InterfacePictures& pictures, std::function<AlertPresenter&()> alerts,
        std::function<Selection()> selection, PreviewReaders::Post toMainThread,
        PreviewReaders::Register registerReader = {});
    ~FilePreview();
    FilePreview(const FilePreview&) = delete;
    FilePreview& operator=(const FilePreview&) = delete;

    // The Preview button, a double click in the tree, a change of selection while the window
    // is open. Nothing without a selected row, nor for a folder while the window is closed,
    // nor while two previews are under way; the first time per Volume whose session has not
    // been saved it asks "Information" first ("Go Back" ends it).
    void preview();
    // Empties the image and text, stops the movie, the lyrics and the reader, closes the
    // window.
    void previewClose();
    int numPreviewAttempts() const { return readers_.numPreviewAttempts(); }

    NewDir* previewHDir() const { return previewHDir_; }
    const std::vector<uint8_t>& previewData() const { return previewData_; }
    int32_t supportedFileType() const { return supportedFileType_; }
    bool lyricsScrolling() const { return scroll_.has_value(); }

    // The setters of the preview's state and views (main thread). A null text empties its
    // field; a null preview text shows a single space.
    void setPreviewThreadAbort(bool abort);
    void setAbortScrollLyrics(bool abort);
    void setSupportedFileType(int32_t kind) { supportedFileType_ = kind; }
    void setPreviewHDir(NewDirViewHelper* item);
    void assignPreviewData(std::vector<uint8_t> data) { previewData_ = std::move(data); }
    void setPreviewIconImageView(const QIcon& icon);
    void setPreviewImageImageView(const QIcon& picture);
    // The picture of our artwork of that name.
    void setPreviewImageImageView(const QString& name);
    void setPreviewFileNameTextField(const QString& text);
    void setPreviewTextTextField(const QString& text);
    void setMovieStatusTextField(const QString& text);
    void nilQTMovie();
    // "Image", "Movie" or "Text"; others change nothing.
    void selectPreviewTab(const QString& identifier);
    void setTextFieldScrollLyrics(const QString& text);
    // Shows text two lines at a time over the song's duration (see LyricsScroll), then " ";
    // an earlier scroll stops first.
    void scrollLyrics(std::u16string text, double durationSeconds, size_t characterCount);

private:
    // What the showing of a read needs of the file, taken when its preview began.
    struct Shown {
        uint64_t fileSize = 0;
        QString extension;
        uint64_t blockBytes = 0;
        bool hasExtents = false;
    };
    struct Decoded {
        bool readable = false; // an image reader takes the bytes
        QImage image; // null when they are damaged
    };

    bool warnedOrAccepted(Volume* volume);
    // previewSmall: the preview that takes over the window, on the main thread.
    void begin();
    void previewDataLoaded(const Shown& shown, const Decoded& decoded);
    void previewImage(const Shown& shown, const Decoded& decoded);
    void previewMovie(const Shown& shown);
    // The player's answers to the load of previewMovie.
    void movieLoaded();
    void movieFailed();
    void previewTextData(const Shown& shown, const PreviewReads::Result& firstBlock);
    void previewAfterThreadAbort();
    void showLyricsStep();
    void showWindow();

    PreviewWindow& window_;
    const InterfacePictures& pictures_;
    std::function<AlertPresenter&()> alerts_;
    std::function<Selection()> selection_;
    std::set<std::string> imageTypes_;
    std::set<std::string> movieTypes_;
    NewDir* previewHDir_ = nullptr; // not owned; never read after its preview began
    std::vector<uint8_t> previewData_;
    int32_t supportedFileType_ = PreviewKind::Text;
    std::unique_ptr<PreviewPlayer> qtMovie_;
    Shown movieShown_; // of the movie being loaded
    QString movieLoadedText_;
    std::optional<LyricsScroll> scroll_;
    QTimer lyricsTimer_;
    // Last: its posted ends reach the members above.
    PreviewReaders readers_;
};
