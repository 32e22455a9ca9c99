// Files handed to the sync queue are each synced and closed, and what failed says so.
#include "FileSyncQueue.h"
#include "OpenDescriptors.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace {

TEST(FileSyncQueue, SyncsAndClosesEveryFileAndReportsFailures)
{
    TempDir dir;
    // Counted before the queue exists and again after its scope ends, so descriptors the queue
    // itself might hold are not mistaken for leaks.
    const int before = OpenDescriptors::count();
    {
        FileSyncQueue syncs(3, 2);
        for (int i = 0; i < 20; ++i) {
            std::string path = dir.file("f" + std::to_string(i));
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, "data", 4), 4);
            // The flag alternates so that a result carrying another file's flag shows up below.
            syncs.syncAndClose(fd, "f" + std::to_string(i), i % 2 == 0);
        }
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        ::close(pipeEnds[0]);
        // Syncing a pipe fails with EINVAL. The test closed the read end itself, so only the write
        // end is the queue's to close, even though its sync fails.
        syncs.syncAndClose(pipeEnds[1], "pipe", true); // a pipe cannot be synced
        syncs.waitForAll();
        std::vector<FileSyncQueue::Result> results = syncs.takeResults();
        ASSERT_EQ(results.size(), 21u);
        std::sort(results.begin(), results.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
        for (const auto& r : results) {
            if (r.path == "pipe") {
                EXPECT_EQ(r.error, EINVAL);
                continue;
            }
            EXPECT_EQ(r.error, 0) << r.path;
            // The number after the "f" gives back i, and its parity the flag handed in.
            EXPECT_EQ(r.complete, std::stoi(r.path.substr(1)) % 2 == 0) << r.path;
        }
        // Taking the results empties the queue's list.
        EXPECT_TRUE(syncs.takeResults().empty());
    }
    EXPECT_EQ(OpenDescriptors::count(), before) << "every descriptor handed over was closed";
}

} // namespace
