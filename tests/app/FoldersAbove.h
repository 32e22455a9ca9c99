#pragma once

#include "TrustedFolder.h"

#include <filesystem>

// The folder check of tests, which run under the system's temporary folder (writable by
// all): the folders above root, as they are now, are trusted; root and every folder below
// it face the program's own check, with owner as the program's user.
TrustedFolder::FolderCheck trustingFoldersAbove(const std::filesystem::path& root, uid_t owner);
