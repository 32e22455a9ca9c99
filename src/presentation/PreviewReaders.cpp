#include "PreviewReaders.h"

#include "StartThread.h"

PreviewReaders::PreviewReaders(Post toMainThread) : post_(std::move(toMainThread)) {}

PreviewReaders::~PreviewReaders()
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->job)
        shared_->job->stop = true;
    shared_->waiting = nullptr;
}

bool PreviewReaders::request(std::function<void()> beginPreview)
{
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (shared_->front) {
            if (shared_->waiting)
                return false;
            if (shared_->job)
                shared_->job->stop = true;
            shared_->waiting = std::move(beginPreview);
            return true;
        }
        shared_->front = true;
    }
    begin(std::move(beginPreview));
    return true;
}

void PreviewReaders::begin(std::function<void()> beginPreview)
{
    ranInBegin_ = false;
    beginPreview();
    if (!ranInBegin_)
        ended(nullptr, nullptr);
}

void PreviewReaders::run(Work work)
{
    auto job = std::make_shared<Job>();
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->job = job;
        ++shared_->working;
        // A preview asked for while this one began takes over at once.
        if (shared_->waiting)
            job->stop = true;
    }
    ranInBegin_ = true;
    std::weak_ptr<PreviewReaders*> self = self_;
    StartThread([shared = shared_, job, work = std::move(work), post = post_, self]() mutable {
        std::function<void()> show = work(job->stop);
        // What the work held (the volume among it) goes here, before anyone is told it ended.
        work = nullptr;
        post([self, job, show = std::move(show)] {
            if (auto readers = self.lock())
                (*readers)->ended(job, show);
        });
        std::lock_guard<std::mutex> lock(shared->mutex);
        --shared->working;
        shared->workEnded.notify_all();
    });
}

void PreviewReaders::ended(const std::shared_ptr<Job>& job, const std::function<void()>& show)
{
    if (job && !job->stop && show)
        show();
    std::function<void()> next;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (shared_->job == job)
            shared_->job = nullptr;
        next = std::move(shared_->waiting);
        shared_->waiting = nullptr;
        shared_->front = static_cast<bool>(next);
    }
    if (next)
        begin(std::move(next));
}

void PreviewReaders::stop()
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->job)
        shared_->job->stop = true;
    shared_->waiting = nullptr;
}

bool PreviewReaders::stopRequested() const
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->job && shared_->job->stop;
}

int PreviewReaders::numPreviewAttempts() const
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return int(shared_->front) + int(static_cast<bool>(shared_->waiting));
}

void PreviewReaders::stopAndJoin()
{
    std::unique_lock<std::mutex> lock(shared_->mutex);
    if (shared_->job)
        shared_->job->stop = true;
    shared_->waiting = nullptr;
    shared_->workEnded.wait(lock, [&] { return shared_->working == 0; });
}
