#pragma once

#include "BTreeNode.h"
#include "BTreePool.h"

#include <cstdint>

// An in-memory ordered index of order 5 (at most four keys and five branches a node) with
// insert and exact lookup only; the five index classes of the family are thin over it and
// differ in their item type. An index grows until it is destroyed as a whole; callers that
// need every item walk the nodes from root(), visiting a node's items key(0) to
// key(count()-1) and then its branches branch(0) to branch(count()) that are not the
// sentinel. That visiting order depends on the exact shape the split rule below leaves, so
// the rule is part of the contract.
//
// Item provides `using Key` (an unsigned integer type), keyField() and a default
// constructor. Two behaviours follow from the item type:
//   - an item with `void mergeDuplicate(const Item&)` is given each later item whose key
//     is already stored (the later item itself is not kept);
//   - an item with retrieveCount()/setRetrieveCount() counts the lookups that found it.
//
// One thread at a time: the cursor fields move on every operation, lookups included.
template <class ItemT>
class BTreeTable {
public:
    using Item = ItemT;
    using Node = BTreeNode<Item>;
    using Key = typename Item::Key;

    BTreeTable() = default;
    BTreeTable(const BTreeTable&) = delete;
    BTreeTable& operator=(const BTreeTable&) = delete;

    // Stores a copy of item under its key, unless the key is already present: then nothing
    // is stored and the item that came first stays. True in every case. Items stay at their
    // address until the index is destroyed.
    bool insert(const Item& item)
    {
        newRight_ = Node::nil();
        bool moveUp = true;
        Item* promoted = nullptr;
        pushDownCurrentItem(item, root_, moveUp, promoted);
        if (moveUp) {
            // Only here does the tree grow, at the top, so all leaves stay at one depth.
            Node* top = makeNode();
            top->setCount(1);
            top->setKey(promoted, 0);
            top->setBranch(root_, 0);
            top->setBranch(newRight_, 1);
            root_ = top;
        }
        ++numItems_;
        return true;
    }

    // The item stored under key, or null.
    Item* retrieveKeyField(Key key)
    {
        Node* node = root_;
        while (node != Node::nil()) {
            currentNode_ = node;
            int location;
            if (searchNodeForTarget(key, location)) {
                Item* item = node->key(location);
                if constexpr (requires { item->setRetrieveCount(item->retrieveCount() + 1); })
                    item->setRetrieveCount(item->retrieveCount() + 1);
                return item;
            }
            node = node->branch(location + 1);
        }
        return nullptr;
    }

    // The root node, or the sentinel while the index is empty.
    Node* root() const { return root_; }
    bool empty() const { return root_ == Node::nil(); }
    // Nodes made so far: new roots and split halves.
    int64_t numNodes() const { return numNodes_; }

protected:
    // insert() calls, duplicates included. Public only in the variants that offer it.
    int64_t numItems() const { return numItems_; }

private:
    // Searches currentNode_: location receives the last slot whose key is not above the
    // target, or -1 when the target is below every key.
    bool searchNodeForTarget(Key target, int& location) const
    {
        const Node* node = currentNode_;
        if (target < node->keys_[0]) {
            location = -1;
            return false;
        }
        int slot = node->count_ - 1;
        while (target < node->keys_[slot] && slot > 0)
            --slot;
        location = slot;
        return target == node->keys_[slot];
    }

    // Inserts below currentRoot. moveUp comes back true when newItem (with newRight_ to its
    // right) must still be placed in the node above. False only when the key was found.
    bool pushDownCurrentItem(const Item& item, Node* currentRoot, bool& moveUp, Item*& newItem)
    {
        if (currentRoot == Node::nil()) {
            moveUp = true;
            newItem = items_.make();
            *newItem = item;
            newRight_ = Node::nil();
            return true;
        }
        currentNode_ = currentRoot;
        int location;
        if (searchNodeForTarget(item.keyField(), location)) {
            moveUp = false;
            if constexpr (requires(Item& stored) { stored.mergeDuplicate(item); })
                currentRoot->key(location)->mergeDuplicate(item);
            return false;
        }
        pushDownCurrentItem(item, currentRoot->branch(location + 1), moveUp, newItem);
        if (moveUp) {
            currentNode_ = currentRoot;
            if (currentRoot->count() < Node::maxKeys) {
                moveUp = false;
                addItem(newItem, newRight_, currentRoot, location + 1);
            } else {
                splitCurrentItem(newItem, newRight_, currentRoot, location, newItem);
            }
        }
        return true;
    }

    // Splits the full node currentRoot around the item that belongs after slot location.
    // Whatever the location, two keys stay, the middle one goes up in newItem and two move
    // to the new right node.
    void splitCurrentItem(Item* item, Node* currentRight, Node* currentRoot, int location, Item*& newItem)
    {
        Node* right = makeNode();
        rightNode_ = right;
        const int median = location <= 1 ? 2 : 3;
        for (int j = median; j < Node::maxKeys; ++j) {
            moveSlot(currentRoot, j, right, j - median);
            right->branch_[j - median + 1] = currentRoot->branch_[j + 1];
        }
        right->count_ = Node::maxKeys - median;
        currentRoot->count_ = median;
        if (location <= 1)
            addItem(item, currentRight, currentRoot, location + 1);
        else
            addItem(item, currentRight, right, location + 1 - median);
        newItem = currentRoot->key_[currentRoot->count_ - 1];
        right->branch_[0] = currentRoot->branch_[currentRoot->count_];
        --currentRoot->count_;
        newRight_ = right;
    }

    // Puts item at slot location of node, its right-hand node in the branch after it.
    static void addItem(Item* item, Node* newRight, Node* node, int location)
    {
        for (int i = node->count_; i > location; --i) {
            moveSlot(node, i - 1, node, i);
            node->branch_[i + 1] = node->branch_[i];
        }
        node->setKey(item, location);
        node->branch_[location + 1] = newRight;
        ++node->count_;
    }

    static void moveSlot(Node* from, int fromSlot, Node* to, int toSlot)
    {
        to->key_[toSlot] = from->key_[fromSlot];
        to->keys_[toSlot] = from->keys_[fromSlot];
    }

    Node* makeNode()
    {
        ++numNodes_;
        return nodes_.make();
    }

    Node* root_ = Node::nil();
    int64_t numNodes_ = 0;
    Node* currentNode_ = Node::nil();
    Node* newRight_ = Node::nil();
    Node* rightNode_ = Node::nil();
    int64_t numItems_ = 0;
    BTreePool<Node> nodes_;
    BTreePool<Item> items_;
};
