/*
 * Sets up a volume over an in-memory disk for carving tests and reads back what a scan produced.
 * The constructor describes the disk to the volume, makes the tree's root and creates two empty
 * snapshot files. After a scan, results can be checked in two ways: from the snapshot files as
 * decoded records and a position, or from the tree as names and file contents. The helpers at the
 * top build the marked file types a scan looks for.
 */
#include "CarvingRig.h"
#include "FixtureFiles.h"

#include "CancelScanning.h"
#include "HFSPlusDir.h"
#include "NewDirStore.h"
#include "ScanTreeNodes.h"
#include "Sig.h"
#include "SigCatalogueArchive.h"
#include "Utf16.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <iterator>

namespace {

std::shared_ptr<SigNode> fileType(Sig& sig)
{
    auto node = std::make_shared<SigNode>();
    node->setFileTypeSigNode(SigNode::kFileTypeNode);
    node->setSelected(1);
    node->setSig(&sig);
    return node;
}


// Reads n bytes, at most 8, with the highest first: 0x12 0x34 gives 0x1234. There is no bounds
// check, so at + n must not pass the end of b.
uint64_t be(const std::vector<uint8_t>& b, size_t at, int n)
{
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | b[at + size_t(i)];
    return v;
}

} // namespace

std::shared_ptr<SigNode> photoType(const std::string& extension, const std::string& software)
{
    Sig sig;
    sig.setTypeOfFile(1);
    sig.setExtension(extension);
    sig.setSoftware(software);
    sig.setHeaderLength(2);
    sig.setHeader(0xFFD8);
    return fileType(sig);
}

std::shared_ptr<SigNode> catalogueType(const std::string& extension, uint16_t offset, uint8_t length, uint64_t header,
    uint32_t typeOfFile)
{
    Sig sig;
    sig.setTypeOfFile(typeOfFile);
    sig.setExtension(extension);
    sig.setOffset(offset);
    sig.setHeaderLength(length);
    sig.setHeader(header);
    return fileType(sig);
}

ArrayRef selected(std::initializer_list<std::shared_ptr<SigNode>> nodes)
{
    auto a = Array::make();
    for (const auto& n : nodes)
        a->addObject(Value(n));
    return a;
}

CarvingRig::CarvingRig(std::vector<uint8_t> image, uint32_t sectorSize) : volume_(std::make_shared<Volume>())
{
    // Taken before the move below, which gives the image's bytes away.
    const uint64_t bytes = image.size();
    device_.add(kDisk, std::move(image));
    controller_.listPaths({kDisk});
    volume_->initWithDictionary(Dict::make({{"Path", kDisk}, {"Size", Value::unsignedInteger(bytes)},
        {"Preferred Block Size", Value::integer(sectorSize)}, {"WhetherDiskDict", Value::boolean(true)}}));
    volume_->setRawSearchStart(0, 100);
    volume_->resetSigArraysAndBtreesAndOthers();
    ScanTreeNodes::makeRoot(*volume_);
    // Both files start empty, so recordedPosition gives nothing until a scan has written eight
    // bytes.
    dir_.write("snapshot.dat", {});
    dir_.write("snapshot-info.dat", {});
}

CarvingRig::~CarvingRig()
{
    if (volume_->dirRoot)
        NewDirStore::freeNDir(volume_->dirRoot);
    // The flag is global; left set by one test, it would carry over into the next one's scan.
    bCancelScanning = false;
}

std::optional<uint64_t> CarvingRig::recordedPosition() const
{
    std::vector<uint8_t> b = FixtureFiles::readAll(positionFile());
    if (b.size() < 8)
        return std::nullopt;
    return be(b, 0, 8);
}

std::vector<ReadRecord> CarvingRig::records() const
{
    std::vector<uint8_t> b = FixtureFiles::readAll(dataFile());
    std::vector<ReadRecord> out;
    size_t at = 0;
    // Stops when less than a whole fixed header remains. After the header come the name, a path
    // for folders only, and the extents.
    while (at + HFSPlusDir::kSize <= b.size()) {
        HFSPlusDir h = HFSPlusDir::decode(b.data() + at);
        at += HFSPlusDir::kSize;
        ReadRecord r{Utf16::bigEndianToUtf8(b.data() + at, h.fileNameLength), h.fileType, h.fileSize, h.dirAddress,
            h.parentDirAddress, {}};
        // Lengths count UTF-16 units of two bytes, so a name of 5 units moves at by 10.
        at += 2u * h.fileNameLength;
        if (h.fileType == kNewDirFolder)
            at += 2u * h.pathNameLength;
        for (uint32_t i = 0; i < h.dataExtCount; ++i, at += 8)
            r.extents.push_back({uint32_t(be(b, at, 4)), uint32_t(be(b, at + 4, 4))});
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<uint8_t> CarvingRig::bytesOf(const NewDir* file) const
{
    const std::vector<uint8_t>& disk = const_cast<InMemoryDevice&>(device_).bytes(kDisk);
    const uint64_t perSector = volume_->u32BytesInSector;
    std::vector<uint8_t> out;
    for (const ExtP* e = file->dataExtList; e; e = e->next) {
        // Extent blocks are taken as sectors: with 512-byte sectors, start 10 and count 2 cover
        // bytes 5120 to 6144. The count is widened first so the product can't overflow 32 bits.
        uint64_t from = e->startBlock * perSector, to = from + uint64_t(e->blockCount) * perSector;
        // An extent past the disk gives an empty result, as do extents too short for the file
        // size.
        if (to > disk.size())
            return {};
        out.insert(out.end(), disk.begin() + long(from), disk.begin() + long(to));
    }
    if (out.size() < file->fileSize)
        return {};
    // Drops the slack of the last sector: a 1000-byte file in two 512-byte sectors is cut from
    // 1024 to 1000.
    out.resize(file->fileSize);
    return out;
}

const NewDir* CarvingRig::child(const std::string& name, const NewDir* folder) const
{
    // A null folder means the root. The first match wins, and the node still belongs to the tree,
    // which the destructor frees.
    for (NewDir* c : NewDirStore::children(folder ? folder : volume_->dirRoot))
        if (Utf16::toUtf8(NewDirStore::fileNameView(c)) == name)
            return c;
    return nullptr;
}

std::vector<std::string> CarvingRig::childNames(const NewDir* folder) const
{
    std::vector<std::string> out;
    for (NewDir* c : NewDirStore::children(folder ? folder : volume_->dirRoot))
        out.push_back(Utf16::toUtf8(NewDirStore::fileNameView(c)));
    return out;
}
