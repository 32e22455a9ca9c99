// The preview window through the real widgets: files of a builder volume, scanned as a tree
// and selected in the outline, shown as images, sound with its details, cover and lyrics, and
// text; the first-time warning, failed reads, a damaged picture and closing.
#include "AppTest.h"
#include "DevicePolicy.h"
#include "ExternalTool.h"
#include "FakeSystemTree.h"
#include "FilePreview.h"
#include "HfsImageBuilder.h"
#include "HfsScanSupport.h"
#include "InMemoryDevice.h"
#include "LinuxMediaRegistry.h"
#include "LinuxMountTable.h"
#include "NewDirStore.h"
#include "PreviewPlayer.h"
#include "SampleMachine.h"
#include "Screenshots.h"
#include "TreeOutlineModel.h"
#include "TreePostProcessing.h"
#include "Volume.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using Bytes = std::vector<uint8_t>;

const char* const kWarningText =
    "It is strongly recommended to save \"Recovery Session\" before proceeding further. Though every care has been "
    "taken to avoid unexpected errors, large corrupted files might cause software to become unstable and delay the "
    "preview display. Saving \"Recovery Session\" would be helpful to reload the tree which avoids rescanning the "
    "drive in unstable conditions or if any unexpected errors occur.";

// The picture as the bytes of an image file in the given format. The check is an EXPECT because a
// gtest ASSERT cannot be used in a function that returns a value.
Bytes encoded(const QImage& image, const char* format)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return Bytes(out.begin(), out.end());
}

// A picture of our own: a sky, a hill and a sun.
QImage landscape(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(0x7f, 0xb8, 0xe6));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4c, 0x9a, 0x3a));
    // The hill's centre lies below the picture, so only its top shows. At 320 by 200 the centre is
    // at y = 200 + 66 = 266 and the half height is 100 + 40 = 140, which puts the crest at y =
    // 126.
    p.drawEllipse(QPoint(width / 3, height + height / 3), width, height / 2 + height / 5);
    p.setBrush(QColor(0xf6, 0xc3, 0x3c));
    p.drawEllipse(QPoint(width * 3 / 4, height / 4), height / 7, height / 7);
    return image;
}

// A record cover of our own: rings on a dark ground.
QImage cover()
{
    QImage image(160, 160, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image.rect(), QColor(0x23, 0x2b, 0x4a));
    // Draws five rings with radii 70, 58, 46, 34 and 22, in two colours by turns; the next radius,
    // 10, ends the loop.
    for (int r = 70, i = 0; r > 10; r -= 12, ++i) {
        p.setPen(QPen(i % 2 ? QColor(0xe8, 0x6a, 0x4f) : QColor(0xf4, 0xe3, 0xb5), 5));
        p.drawEllipse(QPoint(80, 80), r, r);
    }
    return image;
}

// The characters as they are, with no terminating zero. Callers add one where the format asks for
// it.
Bytes ascii(std::string_view text)
{
    return {text.begin(), text.end()};
}

void append(Bytes& to, const Bytes& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// Spreads a number over four bytes with seven bits in each, as ID3v2.4 stores sizes, so that no
// size byte has its top bit set. 300 becomes 0, 0, 2, 44, because 2 × 128 + 44 = 300. Only the low
// 28 bits fit.
Bytes synchsafe(uint32_t v)
{
    return {uint8_t(v >> 21 & 0x7F), uint8_t(v >> 14 & 0x7F), uint8_t(v >> 7 & 0x7F), uint8_t(v & 0x7F)};
}

// One ID3v2.4 frame: the identifier, the size, two flag bytes and the content. The size counts the
// content alone, without the ten bytes in front of it.
Bytes frame(std::string_view id, const Bytes& content)
{
    Bytes out = ascii(id);
    append(out, synchsafe(uint32_t(content.size())));
    append(out, {0, 0});
    append(out, content);
    return out;
}

// Starts with the byte order mark FF FE and then puts the low byte of each unit first. Empty text
// still gives the two bytes of the mark, which the lyrics frame uses.
Bytes utf16le(std::u16string_view text)
{
    Bytes out{0xFF, 0xFE};
    for (char16_t u : text)
        append(out, {uint8_t(u), uint8_t(u >> 8)});
    return out;
}

// An ID3v2.4 tag of title, artist, album, UTF-16 lyrics and a PNG cover.
Bytes songTag(const std::u16string& lyrics)
{
    // The frames are collected first because the tag's header, which comes before them, holds
    // their total size.
    Bytes frames;
    auto text = [](std::string_view s) {
        // The leading 3 says that the text is UTF-8.
        Bytes b{3};
        append(b, ascii(s));
        return b;
    };
    append(frames, frame("TIT2", text("Night Song")));
    append(frames, frame("TPE1", text("The Recoverers")));
    append(frames, frame("TALB", text("Found Again")));
    // Encoding 1 is UTF-16 with a byte order mark, and it holds for both the description and the
    // lyrics of this frame.
    Bytes uslt{1};
    append(uslt, ascii("eng"));
    // An empty description: just the mark, ended by the two zero bytes that follow. Without them
    // the lyrics would be taken for the description.
    append(uslt, utf16le(u""));
    append(uslt, {0, 0});
    append(uslt, utf16le(lyrics));
    append(frames, frame("USLT", uslt));
    // Encoding 0, Latin-1, for the frame's description.
    Bytes apic{0};
    append(apic, ascii("image/png"));
    // The first 0 ends the MIME type, 3 marks a front cover, and the last 0 ends an empty
    // description; the picture follows at once.
    append(apic, {0, 3, 0});
    append(apic, encoded(cover(), "PNG"));
    append(frames, frame("APIC", apic));
    Bytes tag = ascii("ID3");
    append(tag, {4, 0, 0});
    append(tag, synchsafe(uint32_t(frames.size())));
    append(tag, frames);
    return tag;
}

// Runs ffmpeg with the arguments given and returns the file it wrote, or nothing when the run
// fails. The output path goes last, as ffmpeg expects, so options for the output must be at the
// end of the arguments.
std::optional<Bytes> madeByFfmpeg(const TempDir& dir, const std::vector<std::string>& arguments,
    const std::string& name)
{
    std::vector<std::string> argv{"ffmpeg", "-loglevel", "error", "-y"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(dir.file(name));
    if (!ExternalTool::run(argv).ok())
        return std::nullopt;
    std::ifstream in(dir.file(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The controller over the sample machine, whose HFS+ volume /dev/sda1 is a builder volume
// of the test's files, scanned and shown in the tree outline.
class Preview : public AppTest {
protected:
    static constexpr const char* kVolume = "/dev/sda1";

    void SetUp() override
    {
        AppTest::SetUp();
        // A fixed font and size, so the pictures kept by the tests do not follow the desktop's
        // settings.
        window->setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        window->previewWindow()->setFont(window->font());
        SampleMachine::build(tree);
        SampleMachine::serveVolumes(device);
    }
    void TearDown() override
    {
        // There is nothing to free when a test was skipped or ended before showVolume() had
        // scanned its volume.
        if (controller && scanned) {
            // The order matters: a reader still running uses nodes of the tree, so it has to end
            // before the preview is closed and the tree is freed. freeTree works in the
            // background, hence the second wait before the base fixture goes.
            EXPECT_TRUE(pumpUntil([&] { return preview().numPreviewAttempts() == 0; })) << "a reader still runs";
            controller->previewClose();
            controller->freeTree(false);
            EXPECT_TRUE(pumpUntil([&] { return !controller->treeWorkRunning(); }));
        }
        AppTest::TearDown();
    }

    // Builds the volume of the files, lists it, scans it and shows its tree.
    void showVolume()
    {
        // Needs files to be filled in first, since the image is built from it.
        HfsImageBuilder b;
        b.setVolumeName("Found");
        b.enableJournal();
        // Files of more than 20000 bytes are split into three fragments, so a preview that read
        // straight on from the first block would show wrong bytes.
        for (const auto& [name, bytes] : files)
            b.addFile(HfsImageBuilder::root, name, bytes, {.dataFragments = bytes.size() > 20000 ? 3u : 1u});
        b.addFolder(HfsImageBuilder::root, "Pictures");
        Bytes image;
        b.build(image);
        // Taken before the image is moved into the device, which leaves the vector with no size to
        // rely on.
        const uint64_t sectors = image.size() / 512;
        device.add(kVolume, std::move(image));
        auto env = environment();
        env.mediaRegistry = &registry;
        env.mountTable = &mounts;
        // Comes after the volume has been added, because the controller lists its drives when it
        // is made.
        remakeController(env);
        window->show();
        ASSERT_TRUE(pumpUntil([&] { return window->isVisible(); }));

        // Has to be set before volumeOver(), which puts it into the record as the size of the
        // volume.
        imageSectors = sectors;
        std::shared_ptr<Volume> volume = volumeOver(kVolume);
        ASSERT_TRUE(runNormalScan(*volume));
        ASSERT_NE(volume->dirRoot, nullptr);
        scanned = volume->dirRoot; // the controller frees it
        TreePostProcessing::rearrangeTreeFromDir(volume->dirRoot);
        TreePostProcessing::rearrangeDeletedTree(volume->dirRoot);
        // Filled after both rearrangements, so the arrays match the tree as they left it. node()
        // looks names up among these children.
        NewDirStore::fillChildrenDirectArrays(volume->dirRoot);
        controller->selectedVolume = volume;
        controller->dirRootTemp = volume->dirRoot;
        controller->showTree();
        alerts.shown.clear(); // the scan-completed alert
    }
    // A Volume of the image as a partition record names it, read through path.
    std::shared_ptr<Volume> volumeOver(const std::string& path) const
    {
        auto volume = std::make_shared<Volume>();
        // An untouched record as the drive list would give it, so the Volume has neither shown the
        // warning nor saved its session.
        volume->initWithDictionary(Dict::make({{"Path", path}, {"Preferred Block Size", Value::integer(512)},
            {"Volume Name", "Found"}, {"Volume Size In Sectors", Value::unsignedInteger(imageSectors)},
            {"Volume Start", Value::unsignedInteger(0)}, {"Volume Scan Type", Value::integer(0)},
            {"Content", "Apple_HFS"}}));
        volume->resetSigArraysAndBtreesAndOthers();
        // Null on the first call, before the scan has made a tree. Later calls share the scanned
        // tree with the first Volume, and it is still freed just once, by way of the controller.
        volume->dirRoot = scanned;
        return volume;
    }
    // Finds a file or folder directly under the root. Each char is widened by itself, so names
    // have to be ASCII. Callers use the result without checking it, so the name has to be one that
    // the test put on the volume.
    NewDir* node(const std::string& name) const
    {
        for (NewDir* child : NewDirStore::children(scanned))
            if (NewDirStore::fileNameOfDir(child) == std::u16string(name.begin(), name.end()))
                return child;
        ADD_FAILURE() << "no " << name;
        return nullptr;
    }
    // Makes the entry current in the outline, as a click would. While the preview window is open
    // this alone starts a preview.
    void select(const std::string& name)
    {
        QModelIndex index = controller->outlineModel().indexOf(node(name)->viewHelper);
        window->treeScreen()->outlineViewData->setCurrentIndex(index);
    }
    // Selects the file and asks for its preview, past the first-time warning, and waits for
    // the reader.
    void previewOf(const std::string& name)
    {
        // Without this the warning would come up on the first preview and its answer would decide
        // whether anything is shown.
        controller->selectedVolume->setPreviewWarningShown(true);
        select(name);
        controller->preview();
        // The attempts count the readers under way, so zero means that the file has been read and
        // handed to the views. A sound file may still be loading in the player then.
        ASSERT_TRUE(pumpUntil([&] { return preview().numPreviewAttempts() == 0; }));
    }
    FilePreview& preview() const { return *controller->filePreview(); }
    PreviewWindow& previewWindow() const { return *window->previewWindow(); }
    QString tab() const { return previewWindow().previewTabs->tabText(previewWindow().previewTabs->currentIndex()); }
    bool shows(PictureView* view, const QIcon& picture) const
    {
        // Copies of one icon share a cache key, which tells them from a different icon that merely
        // looks alike. The null check is needed because an icon that was not loaded would match an
        // empty view.
        return !picture.isNull() && view->picture().cacheKey() == picture.cacheKey();
    }
    Bytes fileBytes(const std::string& name) const
    {
        for (const auto& [n, bytes] : files)
            if (n == name)
                return bytes;
        return {};
    }
    // The sector of the device where the file's data begins.
    uint64_t firstSectorOf(const std::string& name) const
    {
        // The first block of the data is turned into sectors and added to the start of the block
        // area. With 8 sectors per block, block 100 begins 800 sectors after it. The cast keeps
        // the product from overflowing 32 bits.
        const NewDir* f = node(name);
        return f->blocksStartsAtSector + uint64_t(f->dataExtList->startBlock) * f->sectorsPerBlock;
    }

    std::vector<std::pair<std::string, Bytes>> files;
    FakeSystemTree tree;
    InMemoryDevice device;
    LinuxMediaRegistry registry{tree.root()};
    LinuxMountTable mounts{tree.root()};
    // Set by showVolume() and not freed through this pointer; TearDown also takes it as the sign
    // that there is a tree to clean up.
    NewDir* scanned = nullptr;
    uint64_t imageSectors = 0;
    QImage photo = landscape(320, 200);
};

TEST_F(Preview, AJpegAndAPngShowAsImages)
{
    files = {{"photo.jpg", encoded(photo, "JPG")}, {"drawing.png", encoded(landscape(240, 160), "PNG")}};
    showVolume();
    // The two pictures differ in size, so the second pass would notice if the first picture were
    // still on show.
    for (const auto& [name, size] :
        {std::pair<std::string, QSize>{"photo.jpg", {320, 200}}, {"drawing.png", {240, 160}}}) {
        SCOPED_TRACE(name);
        previewOf(name);
        EXPECT_TRUE(previewWindow().isVisible());
        EXPECT_EQ(tab(), QStringLiteral("Image"));
        EXPECT_EQ(preview().supportedFileType(), PreviewKind::Image);
        EXPECT_EQ(preview().previewData(), fileBytes(name)) << "the file's bytes, read by its extents";
        EXPECT_EQ(preview().previewHDir(), node(name));
        EXPECT_EQ(previewWindow().previewFileName->text().toStdString(), name);
        EXPECT_FALSE(previewWindow().previewIcon->picture().isNull());
        QIcon shown = previewWindow().previewImage->picture();
        ASSERT_FALSE(shown.isNull());
        // The size comes from the decoded picture, so a generic icon or a scaled copy would not
        // pass.
        EXPECT_EQ(shown.availableSizes().value(0), size) << "the decoded picture";
        EXPECT_FALSE(shows(previewWindow().previewImage, controller->pictures.preview_Loading));
    }
    select("photo.jpg");
    controller->preview();
    ASSERT_TRUE(pumpUntil([&] { return preview().numPreviewAttempts() == 0; }));
    previewWindow().resize(440, 420);
    EXPECT_TRUE(hasDrawing(keepPicture(previewWindow(), "preview-image.png")));
}

TEST_F(Preview, TheFirstTimePerVolumeItAsksForTheSessionToBeSaved)
{
    files = {{"photo.jpg", encoded(photo, "JPG")}};
    showVolume();
    select("photo.jpg");
    alerts.script({0}); // "Go Back"
    controller->preview();
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, "Information");
    EXPECT_EQ(alerts.shown[0].text, kWarningText);
    EXPECT_EQ(alerts.shown[0].buttons, (std::vector<std::string>{"Go Back", "Preview"}));
    EXPECT_FALSE(previewWindow().isVisible());
    // Going back must not start a reader, so there is nothing to wait for.
    EXPECT_EQ(preview().numPreviewAttempts(), 0);

    // This request goes through although the first one was answered with "Go Back": the Volume
    // remembers that it has asked, not what the answer was.
    controller->preview();
    EXPECT_EQ(alerts.shown.size(), 1u) << "asked once per Volume";
    ASSERT_TRUE(pumpUntil([&] { return preview().numPreviewAttempts() == 0; }));
    EXPECT_TRUE(previewWindow().isVisible());
    EXPECT_EQ(tab(), QStringLiteral("Image"));

    // Another Volume asks again, unless its session has been saved.
    std::shared_ptr<Volume> saved = volumeOver(kVolume);
    saved->setScanInfoSaved(true);
    // Exchanges the two Volumes and, further down, changes them back, so that TearDown frees the
    // tree with the Volume it was scanned for.
    std::swap(controller->selectedVolume, saved);
    controller->preview();
    ASSERT_TRUE(pumpUntil([&] { return preview().numPreviewAttempts() == 0; }));
    std::swap(controller->selectedVolume, saved);
    EXPECT_EQ(alerts.shown.size(), 1u);
}

TEST_F(Preview, AnswerPreviewShowsTheFile)
{
    files = {{"photo.jpg", encoded(photo, "JPG")}};
    showVolume();
    select("photo.jpg");
    alerts.script({1}); // "Preview"
    controller->preview();
    ASSERT_TRUE(pumpUntil([&] { return preview().numPreviewAttempts() == 0; }));
    EXPECT_EQ(alerts.shown.size(), 1u);
    EXPECT_TRUE(previewWindow().isVisible());
    EXPECT_FALSE(previewWindow().previewImage->picture().isNull());
}

TEST_F(Preview, AFileWithoutExtensionShowsItsFirstBlockAsText)
{
    // Every byte outside printable ASCII becomes one dot. The line break and the tab give two, the
    // bytes 1 and 2 give two more, and the two bytes of the é follow the full stop, which makes
    // three in a row.
    files = {{"notes", ascii("Dear diary,\n\tthe disk \x01\x02 died today.\xC3\xA9")}};
    showVolume();
    previewOf("notes");
    EXPECT_EQ(tab(), QStringLiteral("Text"));
    EXPECT_EQ(preview().supportedFileType(), PreviewKind::Text);
    EXPECT_EQ(previewWindow().previewText->toPlainText(), QStringLiteral("Dear diary,..the disk .. died today..."));
    EXPECT_TRUE(previewWindow().previewText->isReadOnly());
    EXPECT_EQ(previewWindow().previewText->textInteractionFlags(), Qt::NoTextInteraction);
    previewWindow().resize(440, 360);
    EXPECT_TRUE(hasDrawing(keepPicture(previewWindow(), "preview-text.png")));
}

TEST_F(Preview, FilesTooLargeOrNotPicturesShowText)
{
    files = {{"big.jpg", encoded(photo, "JPG")}, {"fake.png", ascii("not a picture at all")}};
    showVolume();
    // Changes only the size in the tree, not the data on the device. Above the limit the file is
    // shown as text although its picture could be decoded.
    node("big.jpg")->fileSize = 50'000'000; // only its first block is read
    previewOf("big.jpg");
    EXPECT_EQ(tab(), QStringLiteral("Text"));
    EXPECT_EQ(preview().supportedFileType(), PreviewKind::Text);
    // The block has 4096 bytes, so 4095 characters are shown.
    EXPECT_EQ(previewWindow().previewText->toPlainText().size(), 4095) << "a block less one character";
    // A JFIF file starts with six bytes that are not printable, the markers FF D8 and FF E0 and a
    // length of two bytes, and then the letters JFIF.
    EXPECT_TRUE(previewWindow().previewText->toPlainText().startsWith(QStringLiteral("......JFIF")));

    previewOf("fake.png");
    EXPECT_EQ(tab(), QStringLiteral("Text"));
    // The text stops at the end of the file and not at the end of the block, or dots for the rest
    // of the block would follow.
    EXPECT_EQ(previewWindow().previewText->toPlainText(), QStringLiteral("not a picture at all"));
}

TEST_F(Preview, ADamagedPictureShowsTheFailedPicture)
{
    Bytes jpeg = encoded(photo, "JPG");
    // The frame header's height and width (after FF C0, its length and precision) made 0.
    for (size_t i = 0; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            // The marker takes two bytes, the length two and the precision one, so height and
            // width are the four bytes from i + 5 to i + 8. The loop's bound keeps them inside the
            // data, and only the first such header is changed.
            std::fill(jpeg.begin() + i + 5, jpeg.begin() + i + 9, 0);
            break;
        }
    files = {{"broken.jpg", jpeg}};
    showVolume();
    previewOf("broken.jpg");
    EXPECT_EQ(tab(), QStringLiteral("Image"));
    // The read succeeds here and decoding fails, so the failed picture has to come from the step
    // after the reader.
    EXPECT_TRUE(shows(previewWindow().previewImage, controller->pictures.preview_Failed));
}

TEST_F(Preview, AFailedReadShowsTheFailedPicture)
{
    files = {{"photo.jpg", encoded(photo, "JPG")}};
    showVolume();
    // The fourth sector of the file, so the read gets under way before it fails.
    device.failSector(kVolume, firstSectorOf("photo.jpg") + 3, 512);
    previewOf("photo.jpg");
    EXPECT_TRUE(previewWindow().isVisible());
    EXPECT_EQ(tab(), QStringLiteral("Image"));
    EXPECT_TRUE(shows(previewWindow().previewImage, controller->pictures.preview_Failed))
        << "not the loading picture forever";
    // A failed read brings up an alert only when the volume has left the list, which the next test
    // covers.
    EXPECT_TRUE(alerts.shown.empty()) << "the volume is still listed";
    previewWindow().resize(440, 420);
    EXPECT_TRUE(hasDrawing(keepPicture(previewWindow(), "preview-failed.png")));
}

TEST_F(Preview, AVolumeThatHasGoneClosesThePreview)
{
    files = {{"photo.jpg", encoded(photo, "JPG")}};
    showVolume();
    previewOf("photo.jpg");
    ASSERT_TRUE(previewWindow().isVisible());
    // The tree's volume read through a path no longer listed, whose reads fail.
    const std::string gone = "/dev/sdz1";
    // The same bytes under a path that the fake machine does not list. The failing sector makes
    // the read fail, and the missing path then makes it a lost volume instead of a bad sector.
    device.add(gone, device.bytes(kVolume));
    device.failSector(gone, firstSectorOf("photo.jpg"), 512);
    std::shared_ptr<Volume> volume = volumeOver(gone);
    // Keeps the first-time warning out of the way, so the alert waited for below is the one about
    // the lost volume.
    volume->setPreviewWarningShown(true);
    std::swap(controller->selectedVolume, volume);
    controller->preview();
    ASSERT_TRUE(pumpUntil([&] { return !alerts.shown.empty() && preview().numPreviewAttempts() == 0; }));
    EXPECT_EQ(alerts.shown.back().title, "! Can not show preview");
    EXPECT_EQ(alerts.shown.back().text, "The Drive or Volume being read is no longer available.");
    EXPECT_FALSE(previewWindow().isVisible());
    EXPECT_TRUE(previewWindow().previewImage->picture().isNull());
    // Puts the scanned Volume back before TearDown frees the tree.
    std::swap(controller->selectedVolume, volume);
}

TEST_F(Preview, AFolderShowsItsIconAndNameOnlyWhileTheWindowIsOpen)
{
    files = {{"photo.jpg", encoded(photo, "JPG")}};
    showVolume();
    controller->selectedVolume->setPreviewWarningShown(true);
    select("Pictures");
    controller->preview();
    EXPECT_FALSE(previewWindow().isVisible()) << "nothing for a folder while the window is closed";

    previewOf("photo.jpg");
    select("Pictures"); // previews at once while the window is open
    ASSERT_TRUE(pumpUntil([&] { return preview().numPreviewAttempts() == 0; }));
    EXPECT_EQ(previewWindow().previewFileName->text(), QStringLiteral("Pictures"));
    // The photo shown just before has to be gone, not left beside the folder's name.
    EXPECT_TRUE(previewWindow().previewImage->picture().isNull());
    EXPECT_FALSE(previewWindow().previewIcon->picture().isNull());
    EXPECT_EQ(preview().previewHDir(), node("Pictures"));
}

TEST_F(Preview, CloseEmptiesTheViewsAndClosesTheWindow)
{
    files = {{"notes", ascii("some words")}};
    showVolume();
    previewOf("notes");
    controller->previewClose();
    EXPECT_FALSE(previewWindow().isVisible());
    // The contents are cleared as well as hidden, or the old text would be there when the window
    // opens again.
    EXPECT_TRUE(previewWindow().previewText->toPlainText().isEmpty());
    EXPECT_TRUE(previewWindow().previewImage->picture().isNull());
    EXPECT_EQ(preview().numPreviewAttempts(), 0);
}

TEST_F(Preview, TheTabsAndTheSetters)
{
    files = {{"notes", ascii("x")}};
    showVolume();
    // Image comes last so that the unknown name tried next has a known tab to leave unchanged.
    for (const char* name : {"Movie", "Text", "Image"}) {
        preview().selectPreviewTab(QString::fromLatin1(name));
        EXPECT_EQ(tab(), QString::fromLatin1(name));
    }
    preview().selectPreviewTab(QStringLiteral("Other"));
    EXPECT_EQ(tab(), QStringLiteral("Image"));
    preview().setPreviewTextTextField(QString());
    // Empty text is shown as a single space.
    EXPECT_EQ(previewWindow().previewText->toPlainText(), QStringLiteral(" "));
    preview().setPreviewImageImageView(QStringLiteral("preview-failed"));
    EXPECT_FALSE(previewWindow().previewImage->picture().isNull());
    preview().assignPreviewData({1, 2, 3});
    EXPECT_EQ(preview().previewData(), (Bytes{1, 2, 3}));
}

// Sound and movies need a media backend and ffmpeg to make the files.
class PreviewSound : public Preview {
protected:
    void SetUp() override
    {
        Preview::SetUp();
        // The skips come after the base SetUp because TearDown runs for skipped tests too and
        // needs what that made. It finds no scanned tree then and has none to free.
        if (!PreviewPlayer::available())
            GTEST_SKIP() << "no media backend (Debian package libqt6multimedia6 holds Qt's FFmpeg media plugin)";
        if (!ExternalTool::available("ffmpeg"))
            GTEST_SKIP() << "ffmpeg missing (Debian package ffmpeg)";
    }
    QString lyricsShown() const { return previewWindow().textFieldLyrics->text(); }

    TempDir made;
};

TEST_F(PreviewSound, ASongShowsItsDetailsCoverAndLyrics)
{
    // ffmpeg is told to write neither a tag nor an information frame, so the details shown can
    // only come from songTag(). Three seconds at 64 kbit/s are about 24000 bytes, enough for the
    // file to be stored in three fragments.
    std::optional<Bytes> audio = madeByFfmpeg(made,
        {"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-id3v2_version", "0", "-write_xing", "0", "-b:a",
            "64k"},
        "tone.mp3");
    ASSERT_TRUE(audio);
    Bytes song = songTag(u"We lost the files at night\nand found them in the morning\nevery photo in its place\n"
                         u"and nothing written over\nthe end");
    append(song, *audio);
    files = {{"song.mp3", song}};
    showVolume();
    previewOf("song.mp3");
    // The player loads the file after the reader has finished, so the tab has to be waited for on
    // its own.
    ASSERT_TRUE(pumpUntil([&] { return tab() == QStringLiteral("Movie"); }));
    EXPECT_EQ(preview().supportedFileType(), PreviewKind::Movie);
    EXPECT_EQ(previewWindow().movieStatus->text(), QStringLiteral(" "));
    // The whole file is handed to the player at once, so it is fully loaded by the time the
    // details appear.
    EXPECT_EQ(previewWindow().movieSizeLoaded->text(), QStringLiteral("Loaded 100.00 %"));
    EXPECT_EQ(previewWindow().movieName->text(), QStringLiteral("Night Song"));
    EXPECT_EQ(previewWindow().movieArtist->text(), QStringLiteral("The Recoverers"));
    EXPECT_EQ(previewWindow().movieAlbum->text(), QStringLiteral("Found Again"));
    EXPECT_EQ(previewWindow().movieDuration->text(), QStringLiteral("Duration: 0:00:00:03"));
    EXPECT_FALSE(previewWindow().posterView->picture().isNull()) << "the APIC cover";
    EXPECT_FALSE(previewWindow().bigPosterView->picture().isNull());
    // Lyrics are shown two lines at a time, beginning with the first pair.
    EXPECT_EQ(lyricsShown(), QStringLiteral("We lost the files at night\nand found them in the morning"));
    previewWindow().resize(440, 520);
    EXPECT_TRUE(hasDrawing(keepPicture(previewWindow(), "preview-song.png")));

    // The second pair follows as the song plays, so this wait is given a longer limit.
    ASSERT_TRUE(pumpUntil([&] { return lyricsShown().startsWith(QStringLiteral("every photo")); }, 5000));
    EXPECT_EQ(lyricsShown(), QStringLiteral("every photo in its place\nand nothing written over"));
    // The five lines have four breaks between them. These make two pairs, and "the end", which no
    // break follows, is left over when the scrolling stops.
    ASSERT_TRUE(pumpUntil([&] { return !preview().lyricsScrolling(); }, 5000));
    EXPECT_EQ(lyricsShown(), QStringLiteral(" ")) << "the line after the last break is never shown";
}

TEST_F(PreviewSound, AWaveLoadsWithItsDuration)
{
    // Two seconds at 8000 samples of two bytes are 32000 bytes, so this file is stored in three
    // fragments as well.
    std::optional<Bytes> wave =
        madeByFfmpeg(made, {"-f", "lavfi", "-i", "sine=frequency=330:duration=2", "-ar", "8000", "-ac", "1"}, "t.wav");
    ASSERT_TRUE(wave);
    files = {{"tone.wav", *wave}};
    showVolume();
    previewOf("tone.wav");
    ASSERT_TRUE(pumpUntil([&] { return tab() == QStringLiteral("Movie"); }));
    EXPECT_EQ(previewWindow().movieDuration->text(), QStringLiteral("Duration: 0:00:00:02"));
    EXPECT_TRUE(previewWindow().posterView->picture().isNull());
    // Without lyrics the field stays empty, unlike the single space left behind when scrolling has
    // ended.
    EXPECT_TRUE(lyricsShown().isEmpty());
}

TEST_F(PreviewSound, DataThePlayerCannotOpenShowsTheError)
{
    // The same byte throughout contains no FF and so no MP3 frame header, while the extension
    // still sends the file to the player.
    files = {{"noise.mp3", Bytes(6000, 0x5A)}};
    showVolume();
    previewOf("noise.mp3");
    // The error comes from the player after the reader is done. The status is trimmed because a
    // single space stands for no message.
    ASSERT_TRUE(pumpUntil([&] { return !previewWindow().movieStatus->text().trimmed().isEmpty(); }));
    EXPECT_EQ(previewWindow().movieStatus->text(), QStringLiteral("!Error: could not initialize"));
    // The failure is shown on the Image tab, so the user is not left in front of an empty player.
    EXPECT_EQ(tab(), QStringLiteral("Image"));
    EXPECT_TRUE(shows(previewWindow().previewImage, controller->pictures.preview_Failed));
}

} // namespace
