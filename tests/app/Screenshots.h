#pragma once

#include <QImage>
#include <QWidget>

#include <string>

// Saves what the widget draws offscreen under name in the build tree's artifacts.
QImage keepPicture(QWidget& widget, const std::string& name);
// Whether the picture holds more than one colour.
bool hasDrawing(const QImage& image);
