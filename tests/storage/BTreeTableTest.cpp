/*
 * Checks the family of in-memory B-tree indexes that map a numeric key to an item. Typed tests run
 * the shared behaviour over four variants, and separate tests cover the exact split shapes and
 * what individual variants add, such as hit counters and marks. The helpers read the nodes
 * directly: walkInOrder verifies the structure while it collects keys, and walkNodeByNode visits
 * nodes as callers do. Branches end in a sentinel that is not null, so a walk has to compare with
 * nil() before it touches a node.
 */
#include "BTreeTableClass.h"
#include "BTreeTableClassOrph.h"
#include "BTreeTableClassUInt32.h"
#include "BTreeTableClassUInt64_NDIR.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace {

// Makes distinct, 16-byte aligned pointers out of small numbers, for example 42 becomes address
// 672. They serve for comparison and must never be dereferenced.
NewDir* fakeDir(uintptr_t n)
{
    return reinterpret_cast<NewDir*>(n * 16);
}

// Keys of this one node, without its branches, widened to 64 bits so that the variants compare
// against the same vector type.
template <class Node>
std::vector<uint64_t> keysOf(const Node* node)
{
    std::vector<uint64_t> keys;
    for (int i = 0; i < node->count(); ++i)
        keys.push_back(node->key(i)->keyField());
    return keys;
}

// The walk callers do: a node's items, then its branches that are not the sentinel.
template <class Node>
void walkNodeByNode(const Node* node, std::vector<uint64_t>& out)
{
    // The sentinel is no readable memory, so this test has to come before the first access to the
    // node.
    if (node == Node::nil())
        return;
    for (int i = 0; i < node->count(); ++i)
        out.push_back(node->key(i)->keyField());
    // A node with n keys has n + 1 branches, hence the <= here against the < in the loop above.
    for (int i = 0; i <= node->count(); ++i)
        walkNodeByNode(node->branch(i), out);
}

// In key order, checking the shape on the way: every leaf at one depth, every node but the
// root holding minKeys to maxKeys keys, keys strictly ascending and between their bounds.
template <class Node>
void walkInOrder(const Node* node, int depth, bool isRoot, std::vector<uint64_t>& out, int& leafDepth)
{
    // The root may hold a single key, since a split promotes just one; other nodes need at least
    // minKeys. A failed ASSERT leaves this call alone, and the callers further up the recursion
    // carry on.
    ASSERT_GE(node->count(), isRoot ? 1 : Node::minKeys);
    ASSERT_LE(node->count(), Node::maxKeys);
    // The first branch decides whether the node counts as a leaf, and the loop below then checks
    // that the remaining branches agree.
    const bool leaf = node->branch(0) == Node::nil();
    if (leaf) {
        // A negative value means no leaf has been reached yet. The first one sets the depth that
        // later leaves are measured against.
        if (leafDepth < 0)
            leafDepth = depth;
        ASSERT_EQ(depth, leafDepth) << "leaves at different depths";
    }
    for (int i = 0; i <= node->count(); ++i) {
        const Node* child = node->branch(i);
        ASSERT_EQ(child == Node::nil(), leaf) << "a node mixes sentinels and real branches";
        if (!leaf)
            walkInOrder(child, depth + 1, false, out, leafDepth);
        if (i < node->count()) {
            const uint64_t key = node->key(i)->keyField();
            // Comparing with the last key written is enough to prove the bounds as well: a subtree
            // is visited between its two separating keys, so a key outside them would break the
            // ascending order.
            if (!out.empty()) {
                ASSERT_LT(out.back(), key);
            }
            out.push_back(key);
        }
    }
}

template <class Table>
std::vector<uint64_t> keysInOrder(const Table& table)
{
    std::vector<uint64_t> out;
    int leafDepth = -1;
    // The root of an empty table is the sentinel, so the walk must not start there.
    if (!table.empty())
        walkInOrder(table.root(), 0, true, out, leafDepth);
    return out;
}

// Sets the key on a default-made item because the item constructors differ between variants.
// insert is expected to return true for a duplicate too.
template <class Table>
void insertKey(Table& table, typename Table::Key key)
{
    typename Table::Item item;
    item.setKeyField(key);
    EXPECT_TRUE(table.insert(item));
}

// The behaviours every variant shares, over the four variants of this layer.
template <class Table>
class BTreeFamilyTest : public ::testing::Test {};
using Variants = ::testing::Types<BTreeTableClass, BTreeTableClassUInt32, BTreeTableClassOrph,
    BTreeTableClassUInt64_NDIR>;
TYPED_TEST_SUITE(BTreeFamilyTest, Variants);

TYPED_TEST(BTreeFamilyTest, NewIndexIsEmptyAndFindsNothing)
{
    TypeParam table;
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.root(), TypeParam::Node::nil());
    EXPECT_EQ(table.numNodes(), 0);
    EXPECT_EQ(table.retrieveKeyField(0), nullptr);
    EXPECT_EQ(table.retrieveKeyField(std::numeric_limits<typename TypeParam::Key>::max()), nullptr);
}

TYPED_TEST(BTreeFamilyTest, KeysCompareUnsignedOverTheWholeWidth)
{
    using Key = typename TypeParam::Key;
    // The highest bit alone, 2,147,483,648 for a 32-bit key. A signed comparison would sort it
    // before 0 and fail the order check below.
    const Key top = Key(1) << (std::numeric_limits<Key>::digits - 1);
    const std::vector<Key> keys = {top, 0, std::numeric_limits<Key>::max(), top - 1, 1, top + 1};
    TypeParam table;
    for (Key k : keys)
        insertKey(table, k);
    EXPECT_EQ(keysInOrder(table), (std::vector<uint64_t>{0, 1, top - 1, top, top + 1, std::numeric_limits<Key>::max()}));
    for (Key k : keys) {
        ASSERT_NE(table.retrieveKeyField(k), nullptr) << k;
        EXPECT_EQ(table.retrieveKeyField(k)->keyField(), k);
    }
}

TYPED_TEST(BTreeFamilyTest, RandomInsertWalksInKeyOrderAndFindsEveryKey)
{
    using Key = typename TypeParam::Key;
    // The fixed seed makes the same sequence come up in each run, so a failure can be repeated.
    std::mt19937_64 random(7);
    TypeParam table;
    std::set<Key> expected;
    // Every third key is below 5000, which makes 6667 draws from 5000 values, so duplicates are
    // certain.
    for (int i = 0; i < 20000; ++i) {
        // Narrow keys now and then, so that duplicates occur.
        const Key k = i % 3 ? Key(random()) : Key(random() % 5000);
        insertKey(table, k);
        expected.insert(k);
    }
    EXPECT_EQ(keysInOrder(table), std::vector<uint64_t>(expected.begin(), expected.end()));

    std::vector<uint64_t> visited;
    // This walk does not deliver key order, hence the sort. An item stored twice would make the
    // list longer than the set.
    walkNodeByNode(table.root(), visited);
    std::sort(visited.begin(), visited.end());
    EXPECT_EQ(visited, std::vector<uint64_t>(expected.begin(), expected.end())) << "each item stands once";

    for (Key k : expected)
        ASSERT_NE(table.retrieveKeyField(k), nullptr) << k;
    for (int i = 0; i < 2000; ++i) {
        const Key k = Key(random());
        // A random key may happen to be stored, so the miss is checked just for those that are
        // not.
        if (!expected.count(k)) {
            EXPECT_EQ(table.retrieveKeyField(k), nullptr) << k;
        }
    }
}

// One split scenario: the keys in insertion order, then the keys expected in the root and its two
// leaves.
struct ShapeCase {
    const char* name;
    std::vector<uint32_t> keys;
    std::vector<uint64_t> root, left, right;
    // Makes GoogleTest print the case name instead of the raw bytes of the struct.
    friend void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }
};

class BTreeShapeTest : public ::testing::TestWithParam<ShapeCase> {};

// A full node [10 20 30 40] takes a fifth key at each possible place; the split always
// leaves two keys on each side of the promoted middle one.
INSTANTIATE_TEST_SUITE_P(SplitRule, BTreeShapeTest,
    ::testing::Values(ShapeCase{"Ascending", {1, 2, 3, 4, 5}, {3}, {1, 2}, {4, 5}},
        ShapeCase{"Descending", {5, 4, 3, 2, 1}, {3}, {1, 2}, {4, 5}},
        ShapeCase{"BelowAll", {10, 20, 30, 40, 5}, {20}, {5, 10}, {30, 40}},
        ShapeCase{"AfterFirst", {10, 20, 30, 40, 15}, {20}, {10, 15}, {30, 40}},
        ShapeCase{"AfterSecond", {10, 20, 30, 40, 25}, {25}, {10, 20}, {30, 40}},
        ShapeCase{"AfterThird", {10, 20, 30, 40, 35}, {30}, {10, 20}, {35, 40}},
        ShapeCase{"AboveAll", {10, 20, 30, 40, 45}, {30}, {10, 20}, {40, 45}}),
    [](const auto& info) { return info.param.name; });

TEST_P(BTreeShapeTest, FifthKeySplitsTheRootLeaf)
{
    // Take AfterSecond: 25 belongs in the middle of [10 20 30 40], so it is itself promoted,
    // leaving [10 20] and [30 40]. For BelowAll the five keys are 5 10 20 30 40, and 20 moves up
    // instead.
    BTreeTableClass table;
    for (uint32_t k : GetParam().keys)
        table.insert(ItemType(k, fakeDir(k)));
    const NodeType* root = table.root();
    ASSERT_EQ(keysOf(root), GetParam().root);
    EXPECT_EQ(keysOf(root->branch(0)), GetParam().left);
    EXPECT_EQ(keysOf(root->branch(1)), GetParam().right);
    for (const NodeType* leaf : {root->branch(0), root->branch(1)})
        for (int i = 0; i <= leaf->count(); ++i)
            EXPECT_EQ(leaf->branch(i), nilPtr);
    // The old root leaf, its new sibling and the new root.
    EXPECT_EQ(table.numNodes(), 3);
    EXPECT_EQ(table.numItems(), 5);
}

TEST(BTreeTableClassTest, FirstInsertMakesARootOfOneKey)
{
    BTreeTableClass table;
    table.insert(ItemType(42, fakeDir(1)));
    ASSERT_NE(table.root(), nilPtr);
    EXPECT_FALSE(table.empty());
    EXPECT_EQ(keysOf(table.root()), std::vector<uint64_t>{42});
    EXPECT_EQ(table.root()->branch(0), nilPtr);
    EXPECT_EQ(table.root()->branch(1), nilPtr);
    EXPECT_EQ(table.numNodes(), 1);
}

TEST(BTreeTableClassTest, DuplicateKeyKeepsTheFirstItemButCountsTheInsert)
{
    BTreeTableClass table;
    for (uint32_t k = 1; k <= 9; ++k)
        table.insert(ItemType(k, fakeDir(k)));
    const int64_t nodes = table.numNodes();
    // The duplicates carry different pointers, 101 instead of 1 for example, so an overwritten
    // item would show in the last check.
    for (uint32_t k : {1u, 5u, 9u})
        EXPECT_TRUE(table.insert(ItemType(k, fakeDir(100 + k))));
    // 9 + 3 = 12: numItems counts successful insert calls, not stored keys, and must not be used
    // as the size of the index.
    EXPECT_EQ(table.numItems(), 12);
    EXPECT_EQ(table.numNodes(), nodes);
    EXPECT_EQ(keysInOrder(table), (std::vector<uint64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    for (uint32_t k : {1u, 5u, 9u})
        EXPECT_EQ(table.retrieveKeyField(k)->dir(), fakeDir(k));
}

TEST(BTreeTableClassTest, LookupsMissBetweenAndAroundStoredKeys)
{
    BTreeTableClass table;
    for (uint32_t k = 10; k <= 200; k += 10)
        table.insert(ItemType(k, fakeDir(k)));
    for (uint32_t k : {0u, 5u, 15u, 95u, 105u, 195u, 201u, UINT32_MAX})
        EXPECT_EQ(table.retrieveKeyField(k), nullptr) << k;
    EXPECT_EQ(table.retrieveKeyField(100)->dir(), fakeDir(100));
}

TEST(BTreeTableClassTest, ItemsKeepTheirAddressWhileTheIndexGrows)
{
    BTreeTableClass table;
    // 500 is no multiple of 7, so none of the 5000 later keys collides with it. The item must stay
    // put through the splits they cause, because callers keep the pointers that lookups return.
    table.insert(ItemType(500, fakeDir(500)));
    ItemType* first = table.retrieveKeyField(500);
    for (uint32_t k = 0; k < 5000; ++k)
        table.insert(ItemType(k * 7, fakeDir(k)));
    EXPECT_EQ(table.retrieveKeyField(500), first);
}

TEST(BTreeTableClassUInt32Test, EachHitCountsAndAMissChangesNothing)
{
    BTreeTableClassUInt32 table;
    for (uint64_t k : {7ull, 1ull << 40, 3ull})
        table.insert(ItemTypeUInt32(k));
    EXPECT_EQ(table.retrieveKeyField(1ull << 40)->retrieveCount(), 1u);
    table.retrieveKeyField(1ull << 40);
    // The third hit on this key. The lookup counts before it returns, so the first one already
    // reported 1.
    ItemTypeUInt32* item = table.retrieveKeyField(1ull << 40);
    EXPECT_EQ(item->retrieveCount(), 3u);
    EXPECT_EQ(table.retrieveKeyField(5), nullptr);
    EXPECT_EQ(table.retrieveKeyField((1ull << 40) + 1), nullptr);
    EXPECT_EQ(table.retrieveKeyField(7)->retrieveCount(), 1u);
    EXPECT_EQ(table.retrieveKeyField(3)->retrieveCount(), 1u);
    // Reading through the kept pointer does not count, and neither did the lookups of other keys
    // in between.
    EXPECT_EQ(item->retrieveCount(), 3u);
}

TEST(BTreeTableClassUInt32Test, KeysAreSixtyFourBitsWide)
{
    BTreeTableClassUInt32 table;
    table.insert(ItemTypeUInt32(5));
    // 4,294,967,301 has the same low 32 bits as 5 and would be found if keys were cut to that
    // width.
    EXPECT_EQ(table.retrieveKeyField((1ull << 32) + 5), nullptr) << "the high half takes part in the key";
    EXPECT_NE(table.retrieveKeyField(5), nullptr);
}

TEST(BTreeTableClassOrphTest, MarksLiveOnTheStoredItem)
{
    BTreeTableClassOrph table;
    EXPECT_FALSE(table.incrementData());
    table.setIncrementData(true);
    EXPECT_TRUE(table.incrementData());
    table.insert(ItemTypeOrph(21, fakeDir(21)));
    ItemTypeOrph* item = table.retrieveKeyField(21);
    EXPECT_FALSE(item->alreadyPolled());
    EXPECT_FALSE(item->parentFoundInBtree());
    // Set through the pointer a lookup returned and read back by a new lookup: the table hands out
    // its stored item, not a copy. The two marks are independent of each other.
    item->setAlreadyPolled(true);
    EXPECT_TRUE(table.retrieveKeyField(21)->alreadyPolled());
    EXPECT_FALSE(table.retrieveKeyField(21)->parentFoundInBtree());
    EXPECT_EQ(table.retrieveKeyField(21)->dir(), fakeDir(21));
}

TEST(BTreeFamilyConstantsTest, SentinelHasAllBitsSetAndIsNoNode)
{
    // The end-of-branch marker is the all-ones address, so a check against nullptr does not
    // recognise it; code has to compare with the sentinel of its own variant.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(nilPtr), UINTPTR_MAX);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(nilPtrUInt32), UINTPTR_MAX);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(nilPtrOrph), UINTPTR_MAX);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(nilPtrUInt64_NDIR), UINTPTR_MAX);
    EXPECT_NE(static_cast<void*>(nilPtr), nullptr);
    EXPECT_EQ(maxKeys, 4);
    EXPECT_EQ(maxKeysPlusOneUInt32, 5);
    EXPECT_EQ(minKeysOrph, 2);
}

} // namespace
