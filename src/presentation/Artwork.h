#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

// Our own pictures, drawn as SVG and compiled in: resources/pictures/<name>.svg.
namespace Artwork {
// The picture of that name; a null icon when there is none.
QIcon picture(const QString& name);
// The picture's own size (its drawing's width and height); empty when there is none.
QSize pictureSize(const QString& name);
// The program's own icons: the main program's and the launcher's.
QIcon applicationIcon();
QIcon launcherIcon();
} // namespace Artwork
