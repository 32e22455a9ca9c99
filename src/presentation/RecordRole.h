#pragma once

#include "Dict.h"

#include <QMetaType>
#include <Qt>

// The role under which the record tables give a row's whole record (a DictRef), the one
// value their cells draw.
inline constexpr int RecordRole = Qt::UserRole + 1;

Q_DECLARE_METATYPE(DictRef)
