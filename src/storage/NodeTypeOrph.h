#pragma once

#include "BTreeNode.h"
#include "ItemTypeOrph.h"

using NodeTypeOrph = BTreeNode<ItemTypeOrph>;

inline constexpr int maxKeysOrph = NodeTypeOrph::maxKeys;
inline constexpr int maxKeysPlusOneOrph = NodeTypeOrph::maxKeysPlusOne;
inline constexpr int minKeysOrph = NodeTypeOrph::minKeys;
// Stands for "no node" in the root of an empty index and below every leaf.
inline NodeTypeOrph* const nilPtrOrph = NodeTypeOrph::nil();
