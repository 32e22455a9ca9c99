#include "CatalogLeafWalk.h"

#include "BTreeTableClassUInt32.h"
#include "CatalogNodes.h"
#include "Volume.h"

#include <optional>
#include <vector>

namespace {

// The entries of the two node lists, each taken once, in order: the index's list first,
// then, for good, the list of every leaf of the file.
class LeafLists {
public:
    explicit LeafLists(const Volume& v) : index_(v.leafNodePointerArray), total_(v.leafNodePointerTotalArray) {}

    bool fromTotalList() const { return fromTotal_; }
    std::optional<uint32_t> next()
    {
        if (!fromTotal_) {
            if (index_ && nextIndex_ < index_->count())
                return index_->objectAtIndex(nextIndex_++).number().unsignedIntValue();
            fromTotal_ = true;
        }
        if (total_ && nextTotal_ < total_->count())
            return total_->objectAtIndex(nextTotal_++).number().unsignedIntValue();
        return std::nullopt;
    }

private:
    ArrayRef index_;
    ArrayRef total_;
    size_t nextIndex_ = 0;
    size_t nextTotal_ = 0;
    bool fromTotal_ = false;
};

} // namespace

void CatalogLeafWalk::run(const Visit& visit)
{
    recordsSeen_ = recordsBeforeNode_ = 0;
    if (!v_.btreeForUsedCatNodeSector)
        v_.btreeForUsedCatNodeSector = std::make_shared<BTreeTableClassUInt32>();
    BTreeTableClassUInt32& used = *v_.btreeForUsedCatNodeSector;

    LeafLists lists(v_);
    std::vector<uint8_t> buffer;
    std::optional<uint32_t> current;
    if (v_.firstLeafNode != 0 && v_.catNodeSize > 0)
        current = v_.firstLeafNode;
    while (current && *current != 0 && !v_.stopTreeThread) {
        const bool total = lists.fromTotalList();
        const uint64_t sector = v_.catNodeToSector(*current);
        const bool read = CatalogNodes::readNodeAtSector(v_, sector, buffer) == HfsReadResult::Ok;
        BTNodeView node(buffer);
        const BTNodeDescriptor_ desc = node.descriptor();
        // Unread, not a leaf, or more records than fit: no link of it is trusted.
        if (!read || !CatalogNodes::verifyLeafNodeDesc(desc) || !node.recordCount()) {
            current = lists.next();
            continue;
        }
        // A leaf read before is passed over, and so is where its link leads: that was read
        // with it, or the lists hold it. A chain that loops thus ends in the lists.
        if (used.retrieveKeyField(sector)) {
            current = lists.next();
            continue;
        }
        used.insert(ItemTypeUInt32(sector));
        recordsBeforeNode_ = recordsSeen_;
        recordsSeen_ += desc.numRecords;
        visit(node, total ? CatalogLeafRecord::Mode::Total : CatalogLeafRecord::Mode::Chain);
        if (total)
            current = lists.next();
        else if (desc.fLink != 0)
            current = desc.fLink;
        else if (recordsSeen_ >= 2 * uint64_t(v_.leafRecords))
            break;
        else
            current = lists.next();
    }
}
