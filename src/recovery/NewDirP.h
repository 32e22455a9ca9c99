#pragma once

struct NewDir;

// One element of a child list. The child comes first, so an element's address also serves
// as the address of a node reference.
struct NewDirP {
    NewDir* dir = nullptr;
    NewDirP* next = nullptr;
};
