#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>

// What the "File Types" cell of the catalogue outline draws: the node's kind (1 category,
// 2 file type), its title (the category's name, or the file type's name) and the file
// type's extension (empty for a category).
struct OutlineCellSigValue {
    uint16_t kind = 0;
    QString title;
    QString extension;
};

Q_DECLARE_METATYPE(OutlineCellSigValue)
