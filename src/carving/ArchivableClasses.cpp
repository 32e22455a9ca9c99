/*
 * Registers the archive decoders by calling each class's own registration in turn.
 */
#include "ArchivableClasses.h"

#include "DMedia.h"
#include "Extent.h"
#include "SigNode.h"
#include "Volume.h"

void ArchivableClasses::registerAll()
{
    Extent::registerArchiveClass();
    DMedia::registerArchiveClass();
    Volume::registerArchiveClass();
    SigNode::registerArchiveClass(); // and Sig
}
