#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// The preview's readers: each preview reads the device on a detached thread of its own, one
// at a time. A new preview asks the running reader to stop and begins once that reader has
// ended; a third asked for while two are under way (one reading, one waiting) is ignored,
// since the waiting one will show what is selected when it begins. Nobody waits for anybody
// on the main thread: a reader hands what it read to the main thread (posted, not waited for),
// and the next preview begins there. The reader polls its stop request between reads and
// touches nothing but what its work holds.
class PreviewReaders {
public:
    // Runs fn on the main thread later, never inline.
    using Post = std::function<void(std::function<void()>)>;
    // A reader's work, on its own thread: it polls stop and gives what the main thread then
    // shows, unless the reader was asked to stop meanwhile.
    using Work = std::function<std::function<void()>(const std::atomic<bool>& stop)>;

    explicit PreviewReaders(Post toMainThread);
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

    // Any thread but the main thread (the tree's freeing waits here before it frees the
    // nodes previewed): asks the running reader to stop, drops a waiting preview, and returns
    // once no reader's work runs. A reader ends after the read in hand; only a device-gone
    // alert it is showing holds it until the alert is answered.
    void stopAndJoin();

private:
    struct Job {
        std::atomic<bool> stop{false};
    };
    // What the readers' threads share with this object; it outlives both.
    struct Shared {
        mutable std::mutex mutex;
        std::condition_variable workEnded;
        std::shared_ptr<Job> job; // the running reader's, until its end is handled
        int working = 0;          // works not yet returned
        bool front = false;       // a preview is under way in front (beginning or reading)
        std::function<void()> waiting;
    };

    void begin(std::function<void()> begin);
    void ended(const std::shared_ptr<Job>& job, const std::function<void()>& show);

    Post post_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    bool ranInBegin_ = false; // main thread
    // Lets posted ends reach this object only while it lives.
    std::shared_ptr<PreviewReaders*> self_ = std::make_shared<PreviewReaders*>(this);
};
