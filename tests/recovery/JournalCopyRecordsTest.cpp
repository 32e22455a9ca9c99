#include "CatalogFragmentRecord.h"

#include "BigEndianBytes.h"
#include "ByteReaders.h"
#include "HfsRecordEncoder.h"
#include "Utf16.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using B = BigEndianBytes;

constexpr size_t kNodeBytes = 4096;
constexpr uint32_t kSector = 512;
constexpr uint64_t kBlock = 4096;

// A leaf node of three records: a folder, then record 1 (a file or a folder), then a file;
// the offset table at the end. offsets[i] is where record i begins.
struct Node {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kNodeBytes, 0);
    std::vector<size_t> offsets;
    size_t keyLength(size_t i) const { return readBE16(bytes.data() + offsets[i]); }
    // The record after record 1's key.
    size_t recordOf(size_t i) const { return offsets[i] + 2 + keyLength(i); }
    void setEntry(size_t i, uint16_t offset) { B::put16(bytes, kNodeBytes - 2 * (i + 1), offset); }
};

const HfsExtent kExtent{100, 2};

HfsRecordEncoder::Bytes file(uint32_t id, uint64_t size = 5000, uint32_t blocks = 2)
{
    return HfsRecordEncoder::fileRecord(id, {}, {size, blocks, 0, std::span(&kExtent, 1)}, {}, true);
}

Node makeNode(bool recordOneIsFolder, const std::string& recordOneName = "beta")
{
    std::vector<std::pair<HfsRecordEncoder::Bytes, HfsRecordEncoder::Bytes>>
        records{{HfsRecordEncoder::catalogKey(2, u"alpha"), HfsRecordEncoder::folderRecord(20, 0, {})},
            {HfsRecordEncoder::catalogKey(2, Utf16::fromUtf8(recordOneName)),
                recordOneIsFolder ? HfsRecordEncoder::folderRecord(21, 0, {}) : file(21)},
            {HfsRecordEncoder::catalogKey(2, u"gamma"), file(22)}};
    Node n;
    B::put8(n.bytes, 8, 0xFF);
    B::put8(n.bytes, 9, 1);
    B::put16(n.bytes, 10, uint16_t(records.size()));
    size_t at = 14;
    for (size_t i = 0; i < records.size(); ++i) {
        n.offsets.push_back(at);
        n.setEntry(i, uint16_t(at));
        for (const auto* part : {&records[i].first, &records[i].second}) {
            std::copy(part->begin(), part->end(), n.bytes.begin() + long(at));
            at += part->size();
        }
    }
    n.setEntry(records.size(), uint16_t(at)); // free space
    return n;
}

using Reader = CatalogFragmentRecord::Verdict (*)(const BTNodeView&, uint16_t, const CatalogLeafRecord::Bounds&,
    CatalogLeafRecord&);
constexpr Reader kJournal = &CatalogFragmentRecord::readJournalCopy;
constexpr Reader kFragmentSearch = &CatalogFragmentRecord::read;

// The identifiers of the records taken, in order, up to the first that ends the node.
std::vector<uint32_t> taken(const Node& n, Reader read, uint32_t sectorBytes = kSector)
{
    const CatalogLeafRecord::Bounds bounds{1 << 20, kBlock, sectorBytes};
    const BTNodeView view(n.bytes);
    std::vector<uint32_t> ids;
    CatalogLeafRecord r;
    for (uint16_t i = 0; i < view.recordCount().value_or(0); ++i) {
        const CatalogFragmentRecord::Verdict verdict = read(view, i, bounds, r);
        if (verdict == CatalogFragmentRecord::Verdict::End)
            break;
        if (verdict == CatalogFragmentRecord::Verdict::Take)
            ids.push_back(r.isFolder ? r.folder.folderID : r.file.fileID);
    }
    return ids;
}

using Ids = std::vector<uint32_t>;

struct RecordCase {
    const char* name;
    bool folder; // record 1 is a folder
    std::function<void(Node&)> damage;
    Ids journal; // what the deleted-file scan takes
    Ids advanced; // what the advanced scan's fragment search takes
    const char* recordOneName = "beta";
};

// The journal's copies beside the fragment search's finds: one reader, two sets of rules.
class JournalCopyRecords : public ::testing::TestWithParam<RecordCase> {};

TEST_P(JournalCopyRecords, PassOverOrEndTheNodeByTheirRules)
{
    const RecordCase& c = GetParam();
    Node n = makeNode(c.folder, c.recordOneName);
    c.damage(n);
    EXPECT_EQ(taken(n, kJournal), c.journal);
    EXPECT_EQ(taken(n, kFragmentSearch), c.advanced);
}

const Ids kAll{20, 21, 22};
const Ids kPassedOver{20, 22};
const Ids kEnded{20};

INSTANTIATE_TEST_SUITE_P(Cases, JournalCopyRecords,
    ::testing::Values(RecordCase{"Sound", false, [](Node&) {}, kAll, kAll},
        RecordCase{"KeyLength4", false, [](Node& n) { B::put16(n.bytes, n.offsets[1], 4); }, kEnded, kPassedOver},
        // The longest key, from a record near the node's end, runs into the offset table.
        RecordCase{"KeyRunningIntoTheOffsets", false,
            [](Node& n) {
                std::copy_n(n.bytes.begin() + long(n.offsets[1]), 16, n.bytes.begin() + 3900);
                B::put16(n.bytes, 3900, 516);
                n.setEntry(1, 3900);
            },
            kEnded, kEnded},
        RecordCase{"NameOfNoUnits", false, [](Node& n) { B::put16(n.bytes, n.offsets[1] + 6, 0); }, kPassedOver,
            kPassedOver},
        RecordCase{"NameOf300Units", false, [](Node& n) { B::put16(n.bytes, n.offsets[1] + 6, 300); }, kEnded,
            kPassedOver},
        RecordCase{"NameLongerThanItsKey", false, [](Node& n) { B::put16(n.bytes, n.offsets[1] + 6, 40); }, kPassedOver,
            kPassedOver},
        RecordCase{"OffsetInsideTheDescriptor", false, [](Node& n) { n.setEntry(1, 12); }, kEnded, kEnded},
        RecordCase{"OffsetPastTheRecords", false, [](Node& n) { n.setEntry(1, kNodeBytes - 8); }, kEnded, kEnded},
        RecordCase{"ParentZero", false, [](Node& n) { B::put32(n.bytes, n.offsets[1] + 2, 0); }, kEnded, kEnded},
        RecordCase{"ParentOne", false, [](Node& n) { B::put32(n.bytes, n.offsets[1] + 2, 1); }, kPassedOver,
            kPassedOver},
        RecordCase{"DesktopStore", false, [](Node&) {}, kPassedOver, kPassedOver, ".DS_Store"},
        RecordCase{"ThreadRecordType", false, [](Node& n) { B::put16(n.bytes, n.recordOf(1), 4); }, kPassedOver,
            kPassedOver},
        RecordCase{"FileWithoutCreateDate", false, [](Node& n) { B::put32(n.bytes, n.recordOf(1) + 12, 0); },
            kPassedOver, kEnded},
        RecordCase{"FileIdZero", false, [](Node& n) { B::put32(n.bytes, n.recordOf(1) + 8, 0); }, kEnded, kEnded},
        // Two blocks for a length that needs one more.
        RecordCase{"FileBlocksShortOfItsLength", false, [](Node& n) { B::put64(n.bytes, n.recordOf(1) + 88, 9000); },
            kPassedOver, kPassedOver},
        // 5,000,000,000 bytes in 1,220,704 blocks of 4096: no volume bound in the journal.
        RecordCase{"FileOf5GB", false,
            [](Node& n) {
                B::put64(n.bytes, n.recordOf(1) + 88, 5'000'000'000);
                B::put32(n.bytes, n.recordOf(1) + 100, 1'220'704);
            },
            kAll, kPassedOver},
        RecordCase{"FolderWithoutAccessDate", true, [](Node& n) { B::put32(n.bytes, n.recordOf(1) + 24, 0); }, kEnded,
            kEnded},
        RecordCase{"FolderIdZero", true, [](Node& n) { B::put32(n.bytes, n.recordOf(1) + 8, 0); }, kEnded, kEnded}),
    [](const auto& info) { return std::string(info.param.name); });

// Offsets are taken from the node's last sector only: one of four bytes holds two.
TEST(JournalCopyRecords, OnlyTheLastSectorsOffsetsAreTaken)
{
    EXPECT_EQ(taken(makeNode(false), kJournal, 4), (Ids{20, 21}));
}

} // namespace
