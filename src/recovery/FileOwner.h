#pragma once

#include <sys/types.h>

// Who a file the program writes is handed to: the user who started it, not root.
struct FileOwner {
    uid_t uid;
    gid_t gid; // (gid_t)-1 keeps the group
};
