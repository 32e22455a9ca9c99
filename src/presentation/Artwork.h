#pragma once

#include <QIcon>
#include <QString>

// Our own pictures, drawn as SVG and compiled in: resources/pictures/<name>.svg.
namespace Artwork {
// The picture of that name; a null icon when there is none.
QIcon picture(const QString& name);
// The program's own icons: the main program's and the launcher's.
QIcon applicationIcon();
QIcon launcherIcon();
} // namespace Artwork
