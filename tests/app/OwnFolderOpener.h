#pragma once

#include "SigCatalogueStore.h"

// Opens a test's own folder as the program opens its resources folder: trusted when owned
// by the user the tests run as and not writable by group or others (the folders above it,
// the system's temporary folder among them, are taken as they are: see trustingFoldersAbove).
SigCatalogueStore::Opener ownFolderOpener();
