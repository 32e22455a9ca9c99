#pragma once

#include "BTreeNode.h"
#include "ItemTypeUInt32.h"

using NodeTypeUInt32 = BTreeNode<ItemTypeUInt32>;

inline constexpr int maxKeysUInt32 = NodeTypeUInt32::maxKeys;
inline constexpr int maxKeysPlusOneUInt32 = NodeTypeUInt32::maxKeysPlusOne;
inline constexpr int minKeysUInt32 = NodeTypeUInt32::minKeys;
// Stands for "no node" in the root of an empty index and below every leaf.
inline NodeTypeUInt32* const nilPtrUInt32 = NodeTypeUInt32::nil();
