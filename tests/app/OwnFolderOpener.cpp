/*
 * Builds a TrustedFolder for each path opened, reading the effective user id at that moment.
 */
#include "OwnFolderOpener.h"

#include "FoldersAbove.h"
#include "TrustedFolder.h"

#include <unistd.h>

SigCatalogueStore::Opener ownFolderOpener()
{
    return [](const std::string& path) {
        return std::make_unique<TrustedFolder>(path, geteuid(), trustingFoldersAbove(path, geteuid()));
    };
}
