#pragma once

#include <cstdint>

template <class Item>
class BTreeTable;

// One node of an order-5 ordered index: up to four items in ascending key order and up to
// five branches. Callers walk an index through count(), key() and branch(); a branch that
// leads nowhere is the index's sentinel, which is never a real node and must not be
// followed. The node does not own what it points to: the index's pools own every node and
// item and free them together.
//
// Beside each item the node keeps a copy of the item's key, so that a descent compares keys
// without touching the items; the key of a stored item therefore must not change.
template <class ItemT>
class BTreeNode {
public:
    using Item = ItemT;
    using Key = typename Item::Key;

    static constexpr int maxKeys = 4;
    static constexpr int maxKeysPlusOne = 5;
    static constexpr int minKeys = 2;

    // The "no node" reference: all bits set.
    static BTreeNode* nil() { return reinterpret_cast<BTreeNode*>(~uintptr_t{0}); }

    int32_t count() const { return count_; }
    // Slots 0 to count()-1; the items stand in strictly ascending key order.
    Item* key(int index) const { return key_[index]; }
    // Slots 0 to count(): branch i holds the keys between key(i-1) and key(i).
    BTreeNode* branch(int index) const { return branch_[index]; }

    // The setters store the references as they are.
    void setCount(int32_t count) { count_ = count; }
    void setKey(Item* item, int index)
    {
        key_[index] = item;
        keys_[index] = item->keyField();
    }
    void setBranch(BTreeNode* node, int index) { branch_[index] = node; }

private:
    friend class BTreeTable<Item>;

    int32_t count_ = 0;
    Key keys_[maxKeys] = {};
    Item* key_[maxKeys] = {};
    BTreeNode* branch_[maxKeysPlusOne] = {};
};
