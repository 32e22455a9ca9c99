#pragma once

#include "BTreeNode.h"
#include "ItemTypeUInt64_NDIR.h"

using NodeTypeUInt64_NDIR = BTreeNode<ItemTypeUInt64_NDIR>;

inline constexpr int maxKeysUInt64_NDIR = NodeTypeUInt64_NDIR::maxKeys;
inline constexpr int maxKeysPlusOneUInt64_NDIR = NodeTypeUInt64_NDIR::maxKeysPlusOne;
inline constexpr int minKeysUInt64_NDIR = NodeTypeUInt64_NDIR::minKeys;
// Stands for "no node" in the root of an empty index and below every leaf.
inline NodeTypeUInt64_NDIR* const nilPtrUInt64_NDIR = NodeTypeUInt64_NDIR::nil();
