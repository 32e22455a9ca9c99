#pragma once

#include "Array.h"
#include "Dict.h"
#include "RawScanPart.h"
#include "ScanProgress.h"
#include "ScanSteps.h"

#include <chrono>
#include <memory>

class RawSearch;
class Volume;
struct ScanOptions;

// The bodies of the scan threads of a Volume: the per-scan reset, the file-system part
// (HFS+ or FAT steps), the raw part when one is asked for (RawScanPart), the tree
// post-processing and the final message. The Volume's entry points of the same names run
// them with the installed raw search. Scan thread.
//
// Every body ends with its final "Tree Complete" record, sent as a copy without waiting,
// or, when a normal tree scan finds no key structures, with the "!Can not process" alert
// and destroyVolumeAndBackToPartList; after either the body touches the Volume no more. A
// stop request ends the steps early; the body still post-processes what they found and
// completes. Carved files always find a Root: one is made before the raw part and before
// the post-processing when no step made one.
class ScanThreads {
public:
    ScanThreads(Volume& volume, std::shared_ptr<RawSearch> rawSearch, ScanSteps::Observer observer = {});

    // volumeScanOptions: a mounted volume, partition or found volume; HFS+ ("Apple...") or
    // FAT ("FAT...") content, any other gives an empty tree.
    void scanForDeletedFiles(const ArrayRef& volumeScanOptions);
    void scanForDeletedFilesHFS(const ArrayRef& volumeScanOptions);
    void scanForDeletedFilesFAT(const ArrayRef& volumeScanOptions);
    // diskScanOptions: the raw search of a whole disk.
    void scanForDeletedFilesDisk(const ArrayRef& diskScanOptions);
    // treeScanOptions: the normal or advanced tree scan, then the raw search of the
    // volume's blocks.
    void startMakingTree(const ArrayRef& treeScanOptions);

    void setPausePoll(std::chrono::milliseconds poll) { raw_.setPausePoll(poll); }

    // The deleted-file scan of the HFS+ body, of a volume whose headers passed their checks
    // (the tests and the benchmark run it alone).
    void deletedFileScan();

    // Runs body with options on a detached worker that holds the Volume until it ends.
    static void detach(std::shared_ptr<Volume> volume, void (Volume::*body)(const ArrayRef&), ArrayRef options);

private:
    void takeResume(const ScanOptions& options);
    uint64_t resumePosition(const ScanOptions& options) const;
    void makeRoot(bool deleted);
    void ensureRoot(bool deleted);
    void copySignatures(const ScanOptions& options);
    // The raw part of the two volume bodies, when asked for, and the end of the tick after it.
    void volumeRawPart(const ScanOptions& options, RawScanPart::Area area);
    // The tree scan's HFS+ part; false when a normal scan gives up.
    bool treeScanOfHfs(bool advanced);
    // step with sleep prevention held around it.
    template <class Step>
    void awake(const char* name, Step&& step);
    // Root when none, the post-processing and the final message.
    void complete(bool deletedRoot, ScanProgress::Items finalMessage);
    void sendFinal(ScanProgress::Items items);

    Volume& v_;
    ScanSteps steps_;
    RawScanPart raw_;
};
