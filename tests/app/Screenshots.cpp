/*
 * Renders a widget to a PNG in the artifact folder and tests a picture for content. A failed save
 * is reported without ending the test, and the image is returned either way.
 */
#include "Screenshots.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

QImage keepPicture(QWidget& widget, const std::string& name)
{
    std::filesystem::create_directories(VYN_ARTIFACT_DIR);
    std::string path = std::string(VYN_ARTIFACT_DIR) + "/" + name;
    QImage image = widget.grab().toImage();
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
    std::cout << "screenshot: " << path << "\n";
    return image;
}

bool hasDrawing(const QImage& image)
{
    // Every third pixel in both directions is compared with the top left one, so a mark lying
    // wholly between them, say at (1, 1), is missed.
    QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}
