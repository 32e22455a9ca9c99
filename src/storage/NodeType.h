#pragma once

#include "BTreeNode.h"
#include "ItemType.h"

using NodeType = BTreeNode<ItemType>;

inline constexpr int maxKeys = NodeType::maxKeys;
inline constexpr int maxKeysPlusOne = NodeType::maxKeysPlusOne;
inline constexpr int minKeys = NodeType::minKeys;
// Stands for "no node" in the root of an empty index and below every leaf.
inline NodeType* const nilPtr = NodeType::nil();
