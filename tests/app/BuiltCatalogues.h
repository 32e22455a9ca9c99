#pragma once

#include <string>

// Copies the signature catalogues the build made, and their backups, into folder (made
// when missing), each readable by all and writable by its owner only.
void copyBuiltCatalogues(const std::string& folder);
