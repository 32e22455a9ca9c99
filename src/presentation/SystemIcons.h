#pragma once

#include <QIcon>
#include <QString>

// Icons of the desktop's icon theme, each with our own picture for a machine without a theme.
namespace SystemIcons {
QIcon folder();
QIcon document();
QIcon hardDisk();
QIcon removableMedium();
// The theme's icon for files with this extension (by the MIME database), else a document.
QIcon forExtension(const QString& extension);
} // namespace SystemIcons
