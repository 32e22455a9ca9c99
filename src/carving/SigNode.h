#pragma once

#include "Archivable.h"
#include "Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KeyedUnarchiver;
class Sig;

// A node of the signature catalogue: a category (fileTypeSigNode 1) holding file-type nodes
// (fileTypeSigNode 2), each with its own Sig. A catalogue is an array of category nodes;
// there is no third level. Built and edited on the main thread. The archive form is
// written up in docs/formats/signature-catalogue.md.
class SigNode : public Archivable {
public:
    static constexpr uint16_t kCategoryNode = 1;
    static constexpr uint16_t kFileTypeNode = 2;

    SigNode() = default;
    SigNode(const SigNode&) = delete;
    SigNode& operator=(const SigNode&) = delete;

    // A new node with the same category, kind, mark and parent, the same child nodes in a
    // new list, and a copy of the Sig; containsPreInstalledChildren is not copied.
    std::shared_ptr<SigNode> mutableCopy() const;

    uint16_t fileTypeSigNode() const { return fileTypeSigNode_; }
    void setFileTypeSigNode(uint16_t kind) { fileTypeSigNode_ = kind; }
    const std::vector<std::shared_ptr<SigNode>>& children() const { return children_; }
    void setChildren(std::vector<std::shared_ptr<SigNode>> children) { children_ = std::move(children); }
    // Does not set the child's parent.
    void addChild(std::shared_ptr<SigNode> child) { children_.push_back(std::move(child)); }
    // 1 marked, 0 not.
    uint8_t selected() const { return selected_; }
    void setSelected(uint8_t selected) { selected_ = selected; }
    const std::string& category() const { return category_; }
    void setCategory(std::string category) { category_ = std::move(category); }
    // Null on a category node. The scan's signature groups refer to this very Sig.
    const std::shared_ptr<Sig>& sig() const { return sig_; }
    // Stores a copy of sig (null clears it).
    void setSig(const Sig* sig);
    // The category node of a file-type node; null on a category node and until a loader
    // sets it. Not owned.
    std::shared_ptr<SigNode> parent() const { return parent_.lock(); }
    void setParent(const std::shared_ptr<SigNode>& parent) { parent_ = parent; }
    bool containsPreInstalledChildren() const { return containsPreInstalledChildren_; }
    void setContainsPreInstalledChildren(bool contains) { containsPreInstalledChildren_ = contains; }

    // Marked nodes (selected 1) among the descendants, and all descendants.
    uint32_t childrenSelected() const;
    uint32_t childrenCount() const;

    std::string className() const override { return "SigNode"; }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    // Refuses the archive when a field has the wrong type or a child is no SigNode.
    static ObjectRef initWithCoder(KeyedUnarchiver& coder);
    // Makes archives of SigNode and Sig readable. Any thread.
    static void registerArchiveClass();

private:
    template <class Counts>
    uint32_t countDescendants(Counts counts) const;

    uint16_t fileTypeSigNode_ = 0;
    std::vector<std::shared_ptr<SigNode>> children_;
    uint8_t selected_ = 0;
    std::string category_;
    std::shared_ptr<Sig> sig_;
    std::weak_ptr<SigNode> parent_;
    bool containsPreInstalledChildren_ = false;
};
