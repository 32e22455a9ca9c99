#include "AppTest.h"
#include "ProgressScreen.h"
#include "ScreenIdentifiers.h"

#include <QImage>
#include <QPixmap>

#include <filesystem>
#include <iostream>

namespace {

// Saves the window as it is drawn offscreen; the picture stays in the build tree.
QImage keepPicture(QWidget& window, const std::string& name)
{
    std::filesystem::create_directories(VYN_ARTIFACT_DIR);
    std::string path = std::string(VYN_ARTIFACT_DIR) + "/" + name;
    QImage image = window.grab().toImage();
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
    std::cout << "screenshot: " << path << "\n";
    return image;
}

bool hasDrawing(const QImage& image)
{
    QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

} // namespace

TEST_F(AppTest, MainWindowRendersOffscreen)
{
    window->show();
    ASSERT_TRUE(pumpUntil([&] { return window->isVisible(); }));
    EXPECT_EQ(window->currentScreen(), Screens::MainScreen);
    QImage start = keepPicture(*window, "main-window.png");
    EXPECT_EQ(start.size(), window->size() * window->devicePixelRatio());
    EXPECT_TRUE(hasDrawing(start));

    window->showScreen(Screens::Progress);
    controller->mainScanStatus = "Searching for deleted files from Untitled";
    controller->updateProgress(Dict::make({{"Progress Type", Value::integer(1)}, {"Progress Status", "default"},
        {"Percent Done", Value::integer(42)}, {"Size Done", Value::unsignedInteger(1500000)},
        {"Total Size", Value::unsignedInteger(2000000000)}, {"TimeRemaining", "0:00:12:30"},
        {"Entries Found", Value::unsignedInteger(1289)}, {"Folders", Value::unsignedInteger(37)},
        {"Files", Value::unsignedInteger(1252)}, {"Data", Value::unsignedInteger(734003200)},
        {"BarMaxValue", Value::unsignedInteger(100)}, {"BarDoubleValue", Value::unsignedInteger(42)}}));
    EXPECT_TRUE(hasDrawing(keepPicture(*window, "main-window-progress.png")));
}
