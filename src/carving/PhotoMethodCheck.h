#pragma once

#include "CarvingArea.h"
#include "CheckerList.h"
#include "RawSearchFrame.h"
#include "ScanContext.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class FileCheck;
class SnapshotPair;
class Volume;
struct NewDir;

// The photo method's check of a unit: the validators of the selected photo types, asked in
// the checker list's order; the first that recognises a file and sizes it makes its node in
// its type folder (and the JPEG preview it reports, in "RAW Jpg Files"); a validator's skip
// request jumps over the file. The other selected signatures are grouped for the catalogue
// method's test, which a unit that no photo validator sized goes on to. Scan thread only.
class PhotoMethodCheck : public RawSearchFrame::UnitTest {
public:
    // The validator of a class for this run; null for a class not built.
    using Maker = std::function<std::unique_ptr<FileCheck>(std::string_view className, const std::string& path,
        ScanContext& context)>;
    // The kind of the file the X3F validator recognised last (".x3f" or ".tif"); empty
    // leaves the folder's extension as it is.
    using X3fKind = std::function<std::string(const FileCheck& x3f)>;

    // maker and kind: the registry's validators and the X3F validator's report when empty.
    PhotoMethodCheck(Volume& volume, CarvingArea area, SnapshotPair& snapshot, Maker maker = {}, X3fKind kind = {});
    ~PhotoMethodCheck() override;

    // The selection from the Volume's sigArray (its flags cleared first), the checker list
    // with the type folders (found again under Root on a resumed run), and the groups of the
    // other selected signatures in btreeSigArray.
    void prepare();
    RawSearchFrame::Step test(const RawSearchFrame::Unit& unit) override;
    // The sector at device sector sector, its bytes from bytes on: the size of the file a
    // validator accepted there (0 when none did, or it sized the file 0) and whether that
    // validator asks for a jump over the file.
    struct Found {
        uint64_t size = 0;
        bool skip = false;
    };
    Found testSector(std::span<const uint8_t> bytes, uint64_t sector);
    // The catalogue method's test over the groups prepare made; none leaves such units as
    // they are.
    void setOthers(RawSearchFrame::UnitTest* others) { others_ = others; }
    // The checker list and the folder table are emptied; the folders made for this run that
    // received no file are freed and their Volume fields cleared (nothing else holds them).
    void finish();

    size_t validators() const { return list_ ? list_->size() : 0; }

private:
    NewDir* typeFolder(std::string_view name, std::string_view extension, NewDir* Volume::*field);
    // The size cut to the area's end and to what one extent can count.
    uint64_t sizeWithinArea(uint64_t size, uint64_t sector) const;

    Volume& v_;
    CarvingArea area_;
    SnapshotPair& snapshot_;
    Maker maker_;
    X3fKind x3fKind_;
    ScanContext context_;
    std::unique_ptr<CheckerList> list_;
    RawSearchFrame::UnitTest* others_ = nullptr;
    // Type folders by their validator's parentKey.
    std::map<std::string, NewDir*, std::less<>> folders_;
    // The folders made for this run, with the Volume field that holds each.
    std::vector<std::pair<NewDir*, NewDir * Volume::*>> made_;
};
