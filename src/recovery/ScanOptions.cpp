/*
 * Turns the loosely typed options array of a scan thread into a ScanOptions. Each factory wraps
 * its array in a Reader, takes the resume tail from the array's end, then reads the fixed places
 * of its own layout, with the raw search last. A wrong element does not stop the reading: it is
 * logged and replaced by a value that means not asked, so callers get a usable result even from a
 * null array.
 */
#include "ScanOptions.h"

#include "Format.h"
#include "SystemLog.h"

#include <optional>

namespace {

// Reads one options array; every element that is not what the thread needs is logged once.
class Reader {
public:
    Reader(const char* arrayName, const ArrayRef& options) : name_(arrayName), options_(options) {}

    size_t count() const { return options_ ? options_->count() : 0; }
    Value at(size_t index) const { return options_ ? options_->objectAtIndex(index) : Value(); }

    int number(size_t index, int notAsked) const
    {
        const Value v = at(index);
        if (v.isNumber())
            return v.number().intValue();
        complain(index, "a number");
        return notAsked;
    }
    ArrayRef array(size_t index) const
    {
        const Value v = at(index);
        if (v.isArray() && v.array())
            return v.array();
        complain(index, "an array");
        return nullptr;
    }
    std::string string(size_t index) const
    {
        const Value v = at(index);
        if (v.isString())
            return v.string();
        complain(index, "a string");
        return {};
    }
    void complain(size_t index, const char* kind) const
    {
        SystemLog::log(format("%@: element %@ is missing or not %@; taken as not asked", name_,
            Value::unsignedInteger(index), kind));
    }

    // The tail is found from the end, so it works for each layout. In [1, 1, signatures, 0, 4096,
    // "auto"] n is 6: element 5 is "auto" and element 4 gives position 4096. Without the tail the
    // last element is no "auto", and the defaults come back with nothing logged.
    ScanOptions resume() const
    {
        ScanOptions o;
        const size_t n = count();
        if (n == 0 || !at(n - 1).isString() || at(n - 1).string() != "auto")
            return o;
        o.autoCrashRecovery = true;
        // A resume keeps the restored tree whatever its position says: from 0 it searches
        // again rather than lose what was found.
        if (n >= 2 && at(n - 2).isNumber())
            o.resumePosition = at(n - 2).number().uint64Value();
        else
            complain(n >= 2 ? n - 2 : 0, "a resume position");
        return o;
    }

    // The signatures at index and, when methodIndex is given, the method there.
    void takeRawSearch(ScanOptions& o, size_t signaturesIndex, std::optional<size_t> methodIndex) const
    {
        // The signature array has the last word: without one the search stays off, even if the
        // flag before it asked. The method is then not read, which avoids a second log line.
        o.signatures = array(signaturesIndex);
        o.rawSearchAsked = o.signatures != nullptr;
        if (o.rawSearchAsked && methodIndex)
            o.searchMethod = number(*methodIndex, -1);
    }

private:
    const char* name_;
    ArrayRef options_;
};

// The predicate holds the one difference in how the flag is read: with element 1 equal to 2, HFS+
// does not search and FAT does. For FAT, element 0 is neither read nor logged.
ScanOptions forVolume(const ArrayRef& options, bool asked(int doSignatureSearch), bool readsFileSystemScan)
{
    const Reader r("volumeScanOptions", options);
    ScanOptions o = r.resume();
    if (readsFileSystemScan)
        o.doFileSystemScan = r.number(0, 0);
    if (asked(r.number(1, 0)))
        r.takeRawSearch(o, 2, 3);
    return o;
}

} // namespace

ScanOptions ScanOptions::resumeOf(const ArrayRef& options)
{
    return Reader("scan options", options).resume();
}

ScanOptions ScanOptions::forHfsVolume(const ArrayRef& volumeScanOptions)
{
    return forVolume(volumeScanOptions, [](int doSignatureSearch) { return doSignatureSearch == 1; }, true);
}

ScanOptions ScanOptions::forFatVolume(const ArrayRef& volumeScanOptions)
{
    return forVolume(volumeScanOptions, [](int doSignatureSearch) { return doSignatureSearch != 0; }, false);
}

ScanOptions ScanOptions::forDisk(const ArrayRef& diskScanOptions)
{
    const Reader r("diskScanOptions", diskScanOptions);
    ScanOptions o = r.resume();
    r.takeRawSearch(o, 0, 1);
    return o;
}

ScanOptions ScanOptions::forTree(const ArrayRef& treeScanOptions)
{
    const Reader r("treeScanOptions", treeScanOptions);
    ScanOptions o = r.resume();
    // A non-string is already logged by string() and comes back empty, hence the test for empty
    // before the second message.
    o.scanMode = r.string(0);
    o.advancedScan = o.scanMode == "Advanced Scan";
    if (!o.advancedScan && !o.scanMode.empty() && o.scanMode != "Normal Scan")
        SystemLog::log("treeScanOptions: the scan mode is neither \"Normal Scan\" nor \"Advanced Scan\"; "
                       "the normal scan runs");
    if (r.number(1, 0) != 0)
        r.takeRawSearch(o, 2, std::nullopt);
    return o;
}
