/*
 * Picks the scan by a chain of tests in which the first match wins; it reads only its arguments
 * and changes no state.
 */
#include "RawSearchModeChoice.h"

RawSearchModeChoice RawSearchModeChoice::choose(int volumeScanType, bool supportsFileSystemRecovery, int scanMode,
    bool hasCatalogue, int rawSearchMode)
{
    using enum Then;
    const bool formattedRecovery = scanMode == 5;
    if (volumeScanType == 2 && !formattedRecovery) {
        if (!supportsFileSystemRecovery)
            return {volumeSignatureScan, RangeScreenWhenAsked};
        // Goal 0 falls through to the file-system scan even with a catalogue loaded.
        if (scanMode != 0 && hasCatalogue) {
            // The fast form of recovering photos never offers the range screen.
            const bool offersRange = scanMode == 1 || scanMode == 3;
            return {volumeFileSystemAndSignatureScan, offersRange ? RangeScreenWhenAsked : Start};
        }
        return {volumeFileSystemScan, Start};
    }
    // Tested before type 3, so goal 5 wins on a whole disk: type 3 with a catalogue gives mode 4,
    // not 3.
    if (volumeScanType == 0 || volumeScanType == 1 || formattedRecovery)
        return hasCatalogue ? RawSearchModeChoice{treeAndSignatureScan, RangeScreenWhenAsked}
                            : RawSearchModeChoice{treeScan, Start};
    if (volumeScanType == 3)
        return {diskSignatureScan, RangeScreenWhenAsked};
    return {rawSearchMode, Nothing};
}
