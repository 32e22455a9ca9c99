#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Syncs and closes the files a save has written, several at once on threads of its own:
// file systems commit syncs that wait together in one go, so a save of many small files
// does not wait for one commit per file. Each file is still synced once before it is closed,
// and every sync and close is checked. At most mostPending files are in hand; handing over
// one more waits for a place.
class FileSyncQueue {
public:
    struct Result {
        std::string path;
        bool complete; // as handed over
        int error; // 0, or the errno of the sync or the close
    };

    explicit FileSyncQueue(size_t threads = 16, size_t mostPending = 64);
    // Waits for every file handed over.
    ~FileSyncQueue();
    FileSyncQueue(const FileSyncQueue&) = delete;
    FileSyncQueue& operator=(const FileSyncQueue&) = delete;

    // Takes the descriptor over: it is synced, then closed.
    void syncAndClose(int fd, std::string path, bool complete);
    // The results that came in since the last call, in no particular order.
    std::vector<Result> takeResults();
    // Waits until every file handed over is synced and closed.
    void waitForAll();

private:
    struct Job {
        int fd;
        std::string path;
        bool complete;
    };
    void work();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    std::vector<Result> results_;
    size_t inHand_ = 0; // queued or being synced
    size_t mostPending_;
    bool ending_ = false;
    std::vector<std::thread> threads_;
};
