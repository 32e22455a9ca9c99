/*
 * Translates the choices made before a scan into a Volume member function and the positional
 * options array it is called with. The raw search mode picks the function and the array's shape,
 * while searchMethod and markedTypes supply elements of it. A resume position is appended last, so
 * the elements before it keep their places. For a resumed search, fileTypesWithExtensions turns
 * stored extensions back into catalogue nodes that can be passed as marked.
 */
#include "ScanStartOptions.h"

#include "RawSearchModeChoice.h"
#include "Sig.h"
#include "SigNode.h"
#include "Volume.h"

#include <set>
#include <string>

namespace {

ArrayRef markedTypes(const SigNodeArray& marked)
{
    ArrayRef types = Array::make();
    for (const auto& node : marked)
        types->addObject(node);
    return types;
}

} // namespace

int ScanStartOptions::searchMethod(int scanMode)
{
    if (scanMode == 0 || scanMode == 1)
        return 0;
    if (scanMode == 2 || scanMode == 3)
        return 1;
    return -1;
}

std::optional<ScanStartOptions::ScanStart> ScanStartOptions::forRawSearchMode(int rawSearchMode, int scanMode,
    int treeScanMode, const SigNodeArray& marked, std::optional<uint64_t> resumePosition)
{
    using M = RawSearchModeChoice;
    const Value method = Value::integer(searchMethod(scanMode));
    const Value scanKind = treeScanMode == 1 ? "Advanced Scan" : "Normal Scan";
    ScanStart start;
    switch (rawSearchMode) {
    case M::volumeFileSystemScan:
        // Returned directly, so a resume position given with this mode is ignored.
        return ScanStart{&Volume::scanForDeletedFiles, Array::make({Value::integer(1), Value::integer(0)})};
    case M::volumeFileSystemAndSignatureScan:
    case M::volumeSignatureScan: {
        const int doFileSystemScan = rawSearchMode == M::volumeFileSystemAndSignatureScan ? 1 : 0;
        start = {&Volume::scanForDeletedFiles,
            Array::make({Value::integer(doFileSystemScan), Value::integer(1), markedTypes(marked), method})};
        break;
    }
    case M::diskSignatureScan:
        start = {&Volume::scanForDeletedFilesDisk, Array::make({markedTypes(marked), method})};
        break;
    case M::treeAndSignatureScan:
        start = {&Volume::startMakingTree, Array::make({scanKind, Value::integer(1), markedTypes(marked)})};
        break;
    case M::treeScan:
        return ScanStart{&Volume::startMakingTree, Array::make({scanKind, Value::integer(0)})};
    default:
        return std::nullopt;
    }
    // Reached only by the modes that break out of the switch. For example, volumeSignatureScan
    // with scanMode 3 and resume position 4096 ends as [0, 1, marked, 1, 4096, "auto"].
    if (resumePosition) {
        start.options->addObject(Value::unsignedInteger(*resumePosition));
        start.options->addObject("auto");
    }
    return start;
}

SigNodeArray ScanStartOptions::fileTypesWithExtensions(const SigCatalogue& catalogue, const ArrayRef& extensions)
{
    // A null array leaves this empty and so selects nothing. Elements that are not strings are
    // skipped, duplicates collapse, and the comparison is exact, including case.
    std::set<std::string> wanted;
    if (extensions)
        for (const Value& extension : extensions->items())
            if (extension.isString())
                wanted.insert(extension.string());
    SigNodeArray types;
    for (const auto& category : catalogue)
        for (const auto& type : category->children())
            if (type->sig() && wanted.contains(type->sig()->extension()))
                types.push_back(type);
    return types;
}

ArrayRef ScanStartOptions::volumeSearchArguments(const ArrayRef& partitionScanListDictArray,
    const ArrayRef& volumeScanFoundArray)
{
    return Array::make({partitionScanListDictArray, volumeScanFoundArray});
}
