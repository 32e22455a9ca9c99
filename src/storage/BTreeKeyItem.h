#pragma once

// The part every item of an ordered index has: its key, an unsigned integer of width K.
template <class K>
class BTreeKeyItem {
public:
    using Key = K;

    BTreeKeyItem() = default;
    explicit BTreeKeyItem(Key key) : keyField_(key) {}

    Key keyField() const { return keyField_; }
    // Only before the item is inserted: the index orders its items by this key.
    void setKeyField(Key key) { keyField_ = key; }

private:
    Key keyField_ = 0;
};
