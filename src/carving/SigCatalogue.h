#pragma once

#include <memory>
#include <vector>

class SigNode;

// Nodes of the signature catalogue, in order.
using SigNodeArray = std::vector<std::shared_ptr<SigNode>>;
// A signature catalogue: its category nodes in display order, each holding its file-type
// nodes. This is what a catalogue file holds and what the editor edits.
using SigCatalogue = SigNodeArray;
