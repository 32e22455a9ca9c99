#pragma once

#include "Array.h"

#include <cstdint>
#include <vector>

class BTreeTableClassSig;
class Sig;

// The signature groups of a raw search: one record in btreeSigArray for each distinct pair
// of header offset and header length among the signatures it is given ("Signature Offset",
// "Signature Header Length", "Signature BTree": the index of their headers), in the order of
// each pair's first signature. A signature whose header equals one already in its group
// joins that one's extraExts, so each is reached from one entry. Scan thread only.
class SignatureGroups {
public:
    // One group as the loops look it up.
    struct Group {
        int offset = 0;
        int length = 0;
        BTreeTableClassSig* tree = nullptr;
        // The group of two-byte headers at offset 0 holds "ID" (the rule of
        // SignatureGroupLookup).
        bool holdsId = false;
    };

    // Adds each signature to its group of groups, making a group at the end where none has
    // its offset and length. A header of length 0 would match every sector: it is left out
    // with a log line.
    static void add(const std::vector<Sig*>& sigs, Array& groups);
    // The Sigs of the file-type nodes of sigArray, in order; photoTypes decides whether
    // those of typeOfFile 1 are among them. Anything else in the array is logged and passed
    // over.
    static std::vector<Sig*> sigsOf(const ArrayRef& sigArray, bool photoTypes);
    // The records of groups, typed, in order; a record of another shape is passed over.
    static std::vector<Group> groupsOf(const Array& groups);
};
