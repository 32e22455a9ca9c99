#pragma once

#include "BTreeNode.h"
#include "ItemTypeSig.h"

using NodeTypeSig = BTreeNode<ItemTypeSig>;

inline constexpr int maxKeysSig = NodeTypeSig::maxKeys;
inline constexpr int maxKeysPlusOneSig = NodeTypeSig::maxKeysPlusOne;
inline constexpr int minKeysSig = NodeTypeSig::minKeys;
// Stands for "no node" in the root of an empty index and below every leaf.
inline NodeTypeSig* const nilPtrSig = NodeTypeSig::nil();
