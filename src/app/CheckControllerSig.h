#pragma once

#include "SigCatalogue.h"

class SigNode;

// The mark command of the signature catalogue: marks or unmarks a node with everything
// below it, and keeps each category above marked exactly while a node below it is marked.
// Made, run and dropped at once, on the main thread.
class CheckControllerSig {
public:
    // The node is not owned; it must outlive the command.
    CheckControllerSig(SigNode* sigNode, bool flag) : sigNode_(sigNode), flag_(flag) {}

    SigNode* sigNode() const { return sigNode_; }
    bool flag() const { return flag_; }

    void run() { setSelected(); }
    // flag YES: the node, its ancestors and its descendants become marked. NO: the node and
    // its descendants become unmarked, then each ancestor upwards whose descendants are all
    // unmarked.
    void setSelected();
    // Sets the mark of every node of nodes and of all their descendants, depth first.
    static void markAllChildrenSigArray(const SigNodeArray& nodes, bool value);

private:
    SigNode* sigNode_;
    bool flag_;
};
