/*
 * Runs previews one after another: request begins one at once or parks it in waiting_, run puts
 * its work on a new thread, and ended, posted back to the main thread, shows the result and begins
 * the parked one. The Job is shared with the thread, so its stop flag stays valid even after this
 * object is gone.
 */
#include "PreviewReaders.h"

#include "StartThread.h"

PreviewReaders::PreviewReaders(Post toMainThread, Register registerReader)
    : post_(std::move(toMainThread)), register_(std::move(registerReader))
{
}

PreviewReaders::~PreviewReaders()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (job_)
        job_->stop = true;
    waiting_ = nullptr;
}

bool PreviewReaders::request(std::function<void()> beginPreview)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (front_) {
            if (waiting_)
                return false;
            // job_ is still null when the request arrives before run has made its job; run then
            // finds waiting_ set and raises the flag itself.
            if (job_)
                job_->stop = true;
            waiting_ = std::move(beginPreview);
            return true;
        }
        front_ = true;
    }
    begin(std::move(beginPreview));
    return true;
}

void PreviewReaders::begin(std::function<void()> beginPreview)
{
    ranInBegin_ = false;
    beginPreview();
    // Without a reader nothing would post an end, and front_ would stay true, parking the next
    // request for good.
    if (!ranInBegin_)
        ended(nullptr, nullptr);
}

void PreviewReaders::run(Work work)
{
    auto job = std::make_shared<Job>();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = job;
        // A preview asked for while this one began takes over at once.
        if (waiting_)
            job->stop = true;
    }
    ranInBegin_ = true;
    std::shared_ptr<void> registration = register_ ? register_([job] { job->stop = true; }) : nullptr;
    std::weak_ptr<PreviewReaders*> self = self_;
    StartThread([job, work = std::move(work), registration = std::move(registration), post = post_, self]() mutable {
        std::function<void()> show = work(job->stop);
        // What the work held (the volume among it) goes here, and then its registration,
        // before the main thread hears of the end.
        work = nullptr;
        registration.reset();
        post([self, job, show = std::move(show)] {
            if (auto readers = self.lock())
                (*readers)->ended(job, show);
        });
    });
}

void PreviewReaders::ended(const std::shared_ptr<Job>& job, const std::function<void()>& show)
{
    // A stopped reader's result is dropped here, but its end still has to be handled so that the
    // parked preview can begin.
    if (job && !job->stop && show)
        show();
    std::function<void()> next;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (job_ == job)
            job_ = nullptr;
        next = std::move(waiting_);
        waiting_ = nullptr;
        // Stays true when a preview is parked, so the front place passes on without a gap.
        front_ = static_cast<bool>(next);
    }
    // Called with the lock released, because run, reached through begin, takes the same mutex.
    if (next)
        begin(std::move(next));
}

void PreviewReaders::stop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (job_)
        job_->stop = true;
    waiting_ = nullptr;
}

bool PreviewReaders::stopRequested() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return job_ && job_->stop;
}

int PreviewReaders::numPreviewAttempts() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return int(front_) + int(static_cast<bool>(waiting_));
}
