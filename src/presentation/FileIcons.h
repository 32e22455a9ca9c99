#pragma once

#include <QCache>
#include <QPixmap>
#include <QString>

#include <cstdint>

// The 16-point icons of the tree's name cells, made once per kind of entry and kept:
// folders (an RTFD folder as its document type), files by extension from the MIME database
// and the icon theme (a file without extension as a plain document), each with the deleted
// mark drawn into it or not. The cache is bounded, since extensions come from the disk.
// Main thread only.
class FileIcons {
public:
    static constexpr int kIconSize = 16;

    QPixmap iconFor(uint16_t kind, const QString& extension, bool deleted);
    // The icon of an entry before caching: normalised to 16 × 16, the overlay drawn into it
    // at (10, 0) at its own size when deleted.
    static QPixmap makeIcon(uint16_t kind, const QString& extension, bool deleted);

private:
    QCache<QString, QPixmap> cache_{512};
};
