/*
 * Runs fsync and close on worker threads while callers go on handing over descriptors. One mutex
 * guards the queue, the results and the count of files in hand, and one condition variable serves
 * workers, callers waiting for a place and callers waiting for the end. A change therefore wakes
 * all of them.
 */
#include "FileSyncQueue.h"

#include <cerrno>
#include <unistd.h>

FileSyncQueue::FileSyncQueue(size_t threads, size_t mostPending) : mostPending_(mostPending ? mostPending : 1)
{
    for (size_t i = 0; i < (threads ? threads : 1); ++i)
        threads_.emplace_back([this] { work(); });
}

FileSyncQueue::~FileSyncQueue()
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return inHand_ == 0; });
        ending_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void FileSyncQueue::syncAndClose(int fd, std::string path, bool complete)
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return inHand_ < mostPending_; });
    jobs_.push_back({fd, std::move(path), complete});
    ++inHand_;
    changed_.notify_all();
}

std::vector<FileSyncQueue::Result> FileSyncQueue::takeResults()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Result> out;
    out.swap(results_);
    return out;
}

void FileSyncQueue::waitForAll()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return inHand_ == 0; });
}

void FileSyncQueue::work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return ending_ || !jobs_.empty(); });
        // Queued jobs go first: a worker leaves only when ending_ is set and nothing is left.
        if (jobs_.empty())
            return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // The lock is released around the slow calls; otherwise the threads would sync one file at
        // a time.
        lock.unlock();
        int error = ::fsync(job.fd) != 0 ? errno : 0;
        // Linux closes the descriptor even when close reports EINTR.
        if (::close(job.fd) != 0 && errno != EINTR && !error)
            error = errno;
        lock.lock();
        // The result is stored under the same lock that lowers the count, so after waitForAll it
        // is there to be taken.
        results_.push_back({std::move(job.path), job.complete, error});
        --inHand_;
        changed_.notify_all();
    }
}
