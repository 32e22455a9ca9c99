#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>

// What the "Files" cell of a row draws, as the tree outline gives it: the node's kind
// (1 folder, 2 file), its name, whether it is deleted, whether its count is shown (the
// extension folders of the file-types view) and the number of its children.
struct OutlineCellValue {
    uint16_t kind = 0;
    QString name;
    bool deleted = false;
    bool showCount = false;
    uint32_t count = 0;
};

Q_DECLARE_METATYPE(OutlineCellValue)
