#pragma once

#include "BTreeTable.h"
#include "NodeTypeOrph.h"

// Catalog entries whose parent was not known when they were read, by identifier, with the
// flags the orphan passes carry along with the index.
class BTreeTableClassOrph : public BTreeTable<ItemTypeOrph> {
public:
    // Whether placing an entry raises the volume's counters.
    bool incrementData() const { return incrementData_; }
    void setIncrementData(bool increment) { incrementData_ = increment; }
    bool showVolNameOnly() const { return showVolNameOnly_; }
    void setShowVolNameOnly(bool only) { showVolNameOnly_ = only; }
    void setAbortThread(bool abort) { abortThread_ = abort; }

private:
    bool incrementData_ = false;
    bool showVolNameOnly_ = false;
    bool abortThread_ = false;
};
