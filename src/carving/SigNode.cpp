/*
 * Copies, counts and archives the nodes of the catalogue tree. Encoding a node encodes its
 * children and its Sig with it, so archiving the categories takes in the whole tree. Neither the
 * parent nor the flag for preinstalled children is archived; a decoded node has no parent and a
 * false flag until a later linking step sets them.
 */
#include "SigNode.h"

#include "ArchiveClassRegistry.h"
#include "Array.h"
#include "CatalogueStrings.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "Sig.h"

std::shared_ptr<SigNode> SigNode::mutableCopy() const
{
    auto copy = std::make_shared<SigNode>();
    copy->category_ = category_;
    copy->fileTypeSigNode_ = fileTypeSigNode_;
    copy->selected_ = selected_;
    copy->parent_ = parent_;
    // Only the list is new. The child nodes are shared with the original, so an edit to one shows
    // in both, and their parent stays what it was.
    copy->children_ = children_;
    copy->setSig(sig_.get());
    return copy;
}

void SigNode::setSig(const Sig* sig)
{
    // The node has a Sig of its own, so pointers taken from sig() before this call no longer refer
    // to the node's Sig.
    sig_ = sig ? sig->mutableCopy() : nullptr;
}

template <class Counts>
uint32_t SigNode::countDescendants(Counts counts) const
{
    // The node itself is not counted. For a category with three file types, two of them marked,
    // childrenSelected() gives 2 and childrenCount() gives 3.
    uint32_t n = 0;
    for (const auto& child : children_) {
        if (counts(*child))
            ++n;
        n += child->countDescendants(counts);
    }
    return n;
}

uint32_t SigNode::childrenSelected() const
{
    return countDescendants([](const SigNode& node) { return node.selected_ == 1; });
}

uint32_t SigNode::childrenCount() const
{
    return countDescendants([](const SigNode&) { return true; });
}

void SigNode::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeInt(fileTypeSigNode_, "fileType");
    Value children;
    // An empty list is written as nil, which initWithCoder() reads back as no children.
    if (!children_.empty()) {
        auto array = Array::make();
        for (const auto& child : children_)
            array->addObject(child);
        children = array;
    }
    coder.encodeObject(children, "children");
    coder.encodeInt(selected_, "selected");
    coder.encodeObject(category_, "category");
    coder.encodeObject(sig_ ? Value(sig_) : Value(), "sig");
}

ObjectRef SigNode::initWithCoder(KeyedUnarchiver& coder)
{
    auto node = std::make_shared<SigNode>();
    node->fileTypeSigNode_ = static_cast<uint16_t>(coder.decodeIntForKey("fileType"));

    Value children = coder.decodeObjectForKey("children");
    // A missing list is valid and a value of another type is not; array() alone would give null
    // for both.
    if (!children.isNil() && !children.isArray())
        coder.failWithError("\"children\" of a catalogue node is not an array");
    std::vector<std::shared_ptr<SigNode>> childNodes;
    if (ArrayRef array = children.array()) {
        for (const Value& item : array->items()) {
            auto child = item.objectAs<SigNode>();
            if (!child) {
                coder.failWithError("a child of a catalogue node is not a SigNode");
                break;
            }
            childNodes.push_back(std::move(child));
        }
    }
    node->setChildren(std::move(childNodes));

    node->selected_ = static_cast<uint8_t>(coder.decodeIntForKey("selected"));
    node->category_ = decodeCatalogueString(coder, "category");

    Value sig = coder.decodeObjectForKey("sig");
    auto decodedSig = sig.objectAs<Sig>();
    if (!sig.isNil() && !decodedSig)
        coder.failWithError("\"sig\" of a catalogue node is not a Sig");
    // setSig() copies, so two nodes have separate Sigs even if the coder hands out the same object
    // for both.
    node->setSig(decodedSig.get());
    return node;
}

void SigNode::registerArchiveClass()
{
    // A node's archive contains Sigs, so both classes are registered together.
    Sig::registerArchiveClass();
    ArchiveClassRegistry::registerClass("SigNode", &SigNode::initWithCoder);
}
