#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// The preview's readers: each preview reads the device on a detached thread of its own, one
// at a time. A new preview asks the running reader to stop and begins once that reader has
// ended; a third asked for while two are under way (one reading, one waiting) is ignored,
// since the waiting one will show what is selected when it begins. Nobody waits for anybody
// on the main thread: a reader hands what it read to the main thread (posted, not waited for),
// and the next preview begins there. The reader polls its stop request between reads and
// touches nothing but what its work holds. Each reader is also registered, for as long as its
// work runs, with whoever must wait for it (the tree's owner, before it changes or frees the
// tree), and is stopped when that one asks.
class PreviewReaders {
public:
    // Runs fn on the main thread later, never inline.
    using Post = std::function<void(std::function<void()>)>;
    // A reader's work, on its own thread: it polls stop and gives what the main thread then
    // shows, unless the reader was asked to stop meanwhile.
    using Work = std::function<std::function<void()>(const std::atomic<bool>& stop)>;
    // Registers a reader about to start, on the main thread: stop (any thread, never blocks)
    // stops it; what is given back is held until the reader's work has returned.
    using Register = std::function<std::shared_ptr<void>(std::function<void()> stop)>;

    explicit PreviewReaders(Post toMainThread, Register registerReader = {});
    // Asks a running reader to stop and does not wait: the reader's thread keeps what it
    // uses, and what it hands over is dropped.
    ~PreviewReaders();
    PreviewReaders(const PreviewReaders&) = delete;
    PreviewReaders& operator=(const PreviewReaders&) = delete;

    // Main thread. A preview: begin runs now when no preview is under way, else once the one
    // under way (asked to stop) has ended. False, doing nothing, while two are under way.
    bool request(std::function<void()> begin);
    // Main thread, within begin: starts work on a new thread; the preview is under way until
    // what it gives has been shown. A begin that starts no reader ends its preview at once.
    void run(Work work);
    // Main thread: asks the running reader to stop and drops a waiting preview.
    void stop();
    // Whether the running reader has been asked to stop (previewThreadAbort). Any thread.
    bool stopRequested() const;
    // Previews under way, 0 to 2 (numPreviewAttempts). Any thread.
    int numPreviewAttempts() const;

private:
    struct Job {
        std::atomic<bool> stop{false};
    };

    void begin(std::function<void()> begin);
    void ended(const std::shared_ptr<Job>& job, const std::function<void()>& show);

    Post post_;
    Register register_;
    // Changed on the main thread; the lock is for the getters of other threads.
    mutable std::mutex mutex_;
    std::shared_ptr<Job> job_; // the running reader's, until its end is handled
    bool front_ = false; // a preview is under way in front (beginning or reading)
    std::function<void()> waiting_;
    bool ranInBegin_ = false;
    // Lets posted ends reach this object only while it lives.
    std::shared_ptr<PreviewReaders*> self_ = std::make_shared<PreviewReaders*>(this);
};
