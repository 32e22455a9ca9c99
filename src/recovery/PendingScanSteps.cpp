#include "Volume.h"

// Steps whose own code is still to come; until then each finds nothing.

void Volume::startMakingTreeDeletedFileScan() {}

void Volume::getJournalSizeAndStart() {}

void Volume::searchCatFragsForDeletedFiles() {}

void Volume::searchJournalForExtraExtents() {}

void Volume::rearrangeExtsFound(NewDir*) {}
