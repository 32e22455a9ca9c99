/*
 * Searches a tree by name on a worker thread and steps through the matches. find registers a Run
 * as findThread_, starts findThreadSel on a worker and asks the walk before it to stop; the worker
 * waits for that walk to end, runs findString, and posts its counts and its matches back. A posted
 * report takes effect only if its Run is still findThread_, so replacing or dropping a Run
 * silences it. The matches, the counters and the step position are touched on the main thread
 * alone, inside find, dropFinds, the step methods or a posted report.
 */
#include "TreeFind.h"

#include "Format.h"
#include "NewDirViewHelper.h"
#include "NewDirViewStore.h"
#include "StartThread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// How often a walk looks at the clock, and how often its count is shown.
constexpr size_t kNodesBetweenProgress = 4096;
constexpr auto kCountInterval = std::chrono::milliseconds(100);

} // namespace

// Shared by the main thread and the worker, and kept alive by whichever still needs it. abort is
// atomic and ended is guarded by the mutex; the inputs are set before the thread starts and not
// changed by the main thread after that.
struct TreeFind::Run {
    QString text;
    NewDir* root = nullptr;
    std::shared_ptr<const void> keepAlive;
    TreeReaders::Reader reader;
    // findThreadAbort of this walk: raised by the find that takes over or by dropFinds.
    std::atomic<bool> abort{false};
    std::weak_ptr<TreeFind*> owner;
    bool reported = false; // main thread

    std::mutex mutex;
    std::condition_variable endedChanged;
    bool ended = false;

    bool stopped() const { return abort.load() || reader.stopRequested(); }
    void markEnded()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ended = true;
        }
        endedChanged.notify_all();
    }
    void waitEnded()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers a walk that ended before the wait began.
        endedChanged.wait(lock, [&] { return ended; });
    }
};

TreeFind::TreeFind(TreeReaders readers, Post post, Events events)
    : readers_(std::move(readers)), post_(std::move(post)), events_(std::move(events)), self_(std::make_shared<TreeFind*>(this))
{
}

TreeFind::~TreeFind()
{
    // The worker is not waited for: it holds its own Run, and once self_ is gone its reports find
    // no owner.
    if (findThread_)
        findThread_->abort = true;
}

void TreeFind::findString(const QString& text, NewDir* dir, const std::function<bool()>& stop,
    std::vector<NewDir*>& found, const std::function<void(size_t)>& progress)
{
    if (text.isEmpty() || !dir)
        return;
    size_t visited = 0;
    // Whether to walk below the node.
    auto visit = [&](NewDir* node) {
        const NewDirViewHelper* item = node->viewHelper;
        if (!item || item->fileName().isEmpty())
            return false;
        if (item->fileName().contains(text, Qt::CaseInsensitive))
            found.push_back(node);
        if (progress && ++visited % kNodesBetweenProgress == 0)
            progress(found.size());
        return node->childrenArrayCount != 0;
    };
    struct Frame {
        NewDir* dir;
        uint32_t next;
    };
    std::vector<Frame> stack;
    if (stop() || !visit(dir))
        return;
    stack.push_back({dir, 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.dir->childrenArrayCount) {
            stack.pop_back();
            continue;
        }
        // Step past the child before pushing, since a push can invalidate top.
        NewDir* child = NewDirViewStore::childAtIndex_(top.next++, top.dir);
        if (stop())
            return;
        if (child && visit(child))
            stack.push_back({child, 0});
    }
}

TreeFind::Started TreeFind::find(const QString& text, NewDir* root, std::shared_ptr<const void> keepAlive)
{
    // Tested first, so an ignored find leaves the present matches and step position alone.
    if (numFindAttempts_ >= 2)
        return Started::Ignored;
    resetSteps();
    findArray_.clear();
    findCount_ = 0;
    // A find with no tree to walk ends at once and takes no place among the two.
    if (!root)
        return Started::NoTree;
    ++numFindAttempts_;
    auto run = std::make_shared<Run>();
    run->text = text;
    run->root = root;
    run->keepAlive = std::move(keepAlive);
    // Registered here and not on the worker, so the tree has its reader before find returns.
    run->reader = readers_.enter();
    run->owner = self_;
    std::shared_ptr<Run> previous = std::exchange(findThread_, run);
    if (previous)
        previous->abort = true;
    StartThread([run, previous, post = post_]() mutable { findThreadSel(std::move(run), std::move(previous), post); });
    return Started::Walking;
}

void TreeFind::findThreadSel(std::shared_ptr<Run> run, std::shared_ptr<Run> previous, Post post)
{
    // Only the walk registered last reports.
    auto current = [](const std::shared_ptr<Run>& run) -> TreeFind* {
        auto self = run->owner.lock();
        return self && (*self)->findThread_ == run ? *self : nullptr;
    };
    // Once the earlier walk has ended, this one is the sole find under way and the count goes from
    // 2 back to 1.
    if (previous) {
        previous->waitEnded();
        previous.reset();
        post([run, current] {
            if (TreeFind* find = current(run))
                --find->numFindAttempts_;
        });
    }
    std::vector<NewDir*> found;
    auto shownAt = std::chrono::steady_clock::now();
    auto progress = [&](size_t count) {
        auto now = std::chrono::steady_clock::now();
        if (now - shownAt < kCountInterval)
            return;
        shownAt = now;
        post([run, current, count] {
            TreeFind* find = current(run);
            if (!find || run->reported)
                return;
            find->findCount_ = static_cast<uint32_t>(count);
            if (find->events_.counted)
                find->events_.counted(find->findCount_);
        });
    };
    findString(run->text, run->root, [&] { return run->stopped(); }, found, progress);
    // A walk that was stopped leaves no matches: the tree it read may be changing.
    if (run->stopped())
        found.clear();
    // What the walk held is let go before the reader ends and before a waiting find may go on.
    run->keepAlive.reset();
    run->reader.end();
    run->markEnded();
    post([run, current, found = std::move(found)]() mutable {
        TreeFind* find = current(run);
        if (!find)
            return;
        run->reported = true;
        find->findArray_ = std::move(found);
        find->findCount_ = static_cast<uint32_t>(find->findArray_.size());
        if (find->events_.complete)
            find->events_.complete();
    });
}

bool TreeFind::running() const
{
    return findThread_ && !findThread_->reported;
}

void TreeFind::dropFinds()
{
    if (findThread_)
        findThread_->abort = true;
    // With no registered Run, reports already posted do nothing, including a pending decrement, so
    // the count can be zeroed here.
    findThread_.reset();
    numFindAttempts_ = 0;
    findArray_.clear();
    findCount_ = 0;
    resetSteps();
}

void TreeFind::resetSteps()
{
    findArrayIndex_ = 0;
    findArrayIndexTrend_ = 0;
}

std::optional<size_t> TreeFind::findNext()
{
    const auto count = static_cast<int64_t>(findArray_.size());
    if (count == 0)
        return std::nullopt;
    // The index already stands one step beyond the match shown, in the direction last taken. After
    // findPrev showed match 1 it is 0, so adding 2 lands on match 2.
    if (findArrayIndexTrend_ == -1)
        findArrayIndex_ += 2;
    if (findArrayIndex_ < 0 || findArrayIndex_ >= count)
        findArrayIndex_ = 0;
    auto shown = static_cast<size_t>(findArrayIndex_);
    findArrayIndex_ += 1;
    findArrayIndexTrend_ = 1;
    return shown;
}

std::optional<size_t> TreeFind::findPrev()
{
    const auto count = static_cast<int64_t>(findArray_.size());
    if (count == 0)
        return std::nullopt;
    if (findArrayIndexTrend_ == 1)
        findArrayIndex_ -= 2;
    // After findNext showed match 0 the index is 1; less 2 gives -1, which wraps to the last
    // match.
    if (findArrayIndex_ < 0 || findArrayIndex_ >= count)
        findArrayIndex_ = static_cast<int32_t>(count - 1);
    auto shown = static_cast<size_t>(findArrayIndex_);
    findArrayIndex_ -= 1;
    findArrayIndexTrend_ = -1;
    return shown;
}

std::string TreeFind::highlightedText(size_t index) const
{
    return format("%u/%lu highlighted", index + 1, findArray_.size());
}

std::string TreeFind::matchesFoundText(size_t count)
{
    return format("%@ Matches Found", count);
}
