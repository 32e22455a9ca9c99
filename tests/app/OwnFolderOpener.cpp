#include "OwnFolderOpener.h"

#include "TrustedFolder.h"

#include <unistd.h>

SigCatalogueStore::Opener ownFolderOpener()
{
    return [](const std::string& path) { return std::make_unique<TrustedFolder>(path, geteuid()); };
}
