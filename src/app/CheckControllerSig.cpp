/*
 * Applies one mark to the whole subtree first and to the ancestors second, so that unmarking finds
 * the children already cleared.
 */
#include "CheckControllerSig.h"

#include "SigNode.h"

void CheckControllerSig::setSelected()
{
    if (!sigNode_)
        return;
    const uint8_t mark = flag_ ? 1 : 0;
    sigNode_->setSelected(mark);
    markAllChildrenSigArray(sigNode_->children(), flag_);
    // Goes from the bottom up, so a category cleared here is already unmarked when its own parent
    // is tested.
    for (auto ancestor = sigNode_->parent(); ancestor; ancestor = ancestor->parent()) {
        if (flag_ || ancestor->childrenSelected() == 0)
            ancestor->setSelected(mark);
    }
}

void CheckControllerSig::markAllChildrenSigArray(const SigNodeArray& nodes, bool value)
{
    for (const auto& node : nodes) {
        node->setSelected(value ? 1 : 0);
        markAllChildrenSigArray(node->children(), value);
    }
}
