/*
 * Prepares the index a raw search uses. sigsOf() picks the Sigs out of the selected nodes, add()
 * sorts them into records by header offset and length, and groupsOf() turns the records into plain
 * structs for fast lookup. The results hold raw pointers: the nodes must keep their Sigs, and the
 * array of records must keep its trees, for as long as they are used.
 */
#include "SignatureGroups.h"

#include "BTreeTableClassSig.h"
#include "Dict.h"
#include "Format.h"
#include "Sig.h"
#include "SigNode.h"
#include "SystemLog.h"

namespace {

constexpr const char* kOffset = "Signature Offset";
constexpr const char* kLength = "Signature Header Length";
constexpr const char* kTree = "Signature BTree";
constexpr uint64_t kId = 0x4944;

std::shared_ptr<BTreeTableClassSig> treeOf(const Dict& group)
{
    return group.objectForKey(kTree).objectAs<BTreeTableClassSig>();
}

} // namespace

void SignatureGroups::add(const std::vector<Sig*>& sigs, Array& groups)
{
    for (Sig* sig : sigs) {
        if (sig->headerLength() == 0) {
            SystemLog::log(
                format("Signature search: \"%@\" has a header of length 0 and is not looked up", sig->extension()));
            continue;
        }
        std::shared_ptr<BTreeTableClassSig> tree;
        for (const Value& v : groups.items()) {
            DictRef group = v.dict();
            // The record holds 64-bit integers, so they are narrowed to the types of the Sig's
            // fields before comparing.
            if (group && uint16_t(group->int64ForKey(kOffset)) == sig->offset()
                && uint8_t(group->int64ForKey(kLength)) == sig->headerLength()) {
                tree = treeOf(*group);
                break;
            }
        }
        // Also reached when the matching record holds no usable tree; a second record with the
        // same pair is then added. Two signatures at offset 0 with lengths 2 and 4 get two groups,
        // since one key length cannot serve both.
        if (!tree) {
            tree = std::make_shared<BTreeTableClassSig>();
            groups.addObject(Dict::make({{kOffset, Value::integer(sig->offset())},
                {kLength, Value::integer(sig->headerLength())}, {kTree, Value(tree)}}));
        }
        tree->insert(ItemTypeSig(sig->header(), sig));
    }
}

std::vector<Sig*> SignatureGroups::sigsOf(const ArrayRef& sigArray, bool photoTypes)
{
    std::vector<Sig*> sigs;
    if (!sigArray)
        return sigs;
    for (const Value& v : sigArray->items()) {
        auto node = v.objectAs<SigNode>();
        if (!node || node->fileTypeSigNode() != SigNode::kFileTypeNode || !node->sig()) {
            SystemLog::log("Signature search: an entry of the selected signatures is no file type; passed over");
            continue;
        }
        // With photoTypes false, types of typeOfFile 1 are left out without a log line, unlike
        // malformed entries.
        if (photoTypes || node->sig()->typeOfFile() != 1)
            sigs.push_back(node->sig().get());
    }
    return sigs;
}

std::vector<SignatureGroups::Group> SignatureGroups::groupsOf(const Array& groups)
{
    std::vector<Group> out;
    for (const Value& v : groups.items()) {
        DictRef record = v.dict();
        std::shared_ptr<BTreeTableClassSig> tree = record ? treeOf(*record) : nullptr;
        if (!tree)
            continue;
        Group g{int(record->int64ForKey(kOffset)), int(record->int64ForKey(kLength)), tree.get(), false};
        // Found out once here, so the search does not have to probe the tree for it at each
        // sector.
        g.holdsId = g.offset == 0 && g.length == 2 && tree->retrieveKeyField(kId);
        out.push_back(g);
    }
    return out;
}
