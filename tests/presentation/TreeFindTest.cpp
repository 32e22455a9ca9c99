/*
 * Tests TreeFind on the small tree of ShownTree, both the bare search in findString and whole
 * finds that run on workers. A find walks the tree on a worker registered with TreeReaders, and
 * what it has to report goes into a queue that the test thread empties itself. Results and
 * completion therefore reach a test only while it runs runUntil or runPending, which makes the
 * order of events repeatable. Teardown ends the find and waits for its readers before the tree is
 * destroyed.
 */
#include "NewDirViewStore.h"
#include "ShownTree.h"
#include "TreeFind.h"

#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace {

// The main thread of these tests: what the find's workers post waits here until the test
// runs it. It outlives every worker that may still post.
class Posted {
public:
    TreeFind::Post post() const
    {
        // The function keeps its own shared pointer to the state, so a worker that posts late
        // still finds a live queue and mutex.
        return [state = state_](std::function<void()> fn) {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->queue.push_back(std::move(fn));
            state->arrived.notify_all();
        };
    }
    // Runs what was posted until done() holds; false after ten seconds.
    bool runUntil(const std::function<bool()>& done) const
    {
        // One deadline covers the whole loop, not each function that is waited for.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // done() is asked before each function, so the loop stops as soon as it holds and leaves
        // anything posted later in the queue.
        while (!done()) {
            std::unique_lock<std::mutex> lock(state_->mutex);
            if (!state_->arrived.wait_until(lock, until, [&] { return !state_->queue.empty(); }))
                return false;
            std::function<void()> fn = std::move(state_->queue.front());
            state_->queue.pop_front();
            // The lock is dropped before the call because the function may post again, and locking
            // the same mutex twice on one thread would hang.
            lock.unlock();
            fn();
        }
        return true;
    }
    // Runs what has been posted so far.
    void runPending() const
    {
        std::deque<std::function<void()>> pending;
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            // Taking the whole queue at once keeps the lock short. Whatever these functions post
            // themselves waits for the next call.
            pending.swap(state_->queue);
        }
        for (auto& fn : pending)
            fn();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable arrived;
        std::deque<std::function<void()>> queue;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

std::vector<std::string> namesOf(const std::vector<NewDir*>& nodes)
{
    std::vector<std::string> names;
    for (const NewDir* node : nodes)
        names.push_back(node->viewHelper->fileName().toStdString());
    return names;
}

class Find : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The find goes first so that no further walk can start. enterAlone then waits for the
        // readers still inside, and its result is dropped at once since only the wait matters.
        find.reset();
        readers.enterAlone(); // every walk has ended before the tree goes
    }
    // Starts a find for text over the shown tree and runs the reports until it completes.
    void findAndWait(const char* text)
    {
        ASSERT_EQ(find->find(QString::fromUtf8(text), tree.root.get(), {}), TreeFind::Started::Walking);
        ASSERT_TRUE(posted.runUntil([&] { return !find->running(); }));
    }
    // Plays one step per letter, 'n' for Next and anything else for Previous, and returns the
    // zero-based positions reached. The result is dereferenced unchecked, so the find must have at
    // least one match.
    std::vector<size_t> steps(const std::string& keys)
    {
        std::vector<size_t> shown;
        for (char key : keys)
            shown.push_back(*(key == 'n' ? find->findNext() : find->findPrev()));
        return shown;
    }

    // Members are destroyed in reverse order, so the tree, the readers and the counters that the
    // find's callbacks write to must stay declared before the find.
    ShownTree tree;
    TreeReaders readers;
    Posted posted;
    int completed = 0;
    std::vector<uint32_t> counts;
    std::unique_ptr<TreeFind> find = std::make_unique<TreeFind>(readers, posted.post(),
        TreeFind::Events{[this](uint32_t n) { counts.push_back(n); }, [this] { ++completed; }});
};

// Searches on the calling thread with a stop request that is never raised, so the walk's order can
// be checked without workers or posting.
std::vector<NewDir*> walk(const char* text, NewDir* root)
{
    std::vector<NewDir*> found;
    TreeFind::findString(QString::fromUtf8(text), root, [] { return false; }, found);
    return found;
}

} // namespace

TEST_F(Find, WalksInPreOrderIgnoringCaseAnywhereInTheName)
{
    // A folder "jpg old" before the photos, holding a match of its own.
    NewDir* folder = tree.photos;
    NewDir* jpgs = addFolder(tree.root.get(), u"jpg old");
    NewDir* inside = addFile(jpgs, u"x.Jpg", 1);
    // The walk takes names from the view helpers, so after nodes are added by hand the child
    // arrays and then the helpers are built anew.
    NewDirStore::fillChildrenDirectArrays(tree.root.get());
    tree.rootItem = TreeViewItems::generateViewHelperFor(tree.root.get(), nullptr);
    // A match comes before the matches below it: jpgs is listed for its own name, then the file
    // inside it. Photos is reached earlier, so its three files lead.
    EXPECT_EQ(walk("jpg", tree.root.get()), (std::vector<NewDir*>{tree.img1, tree.img2, tree.oldFile, jpgs, inside}));
    EXPECT_EQ(walk("JpG", folder).size(), 3u);
    EXPECT_EQ(walk("0002", tree.root.get()), std::vector<NewDir*>{tree.img2});
    // The node the walk starts from is itself compared.
    EXPECT_EQ(walk("Root", tree.root.get()), std::vector<NewDir*>{tree.root.get()});
    EXPECT_TRUE(walk("", tree.root.get()).empty()) << "an empty text matches nothing";
    EXPECT_TRUE(walk("zzz", tree.root.get()).empty());

    // A nameless node is not searched below; its siblings are.
    tree.old->viewHelper->setFileName(QString());
    EXPECT_EQ(walk("jpg", tree.root.get()), (std::vector<NewDir*>{tree.img1, tree.img2, jpgs, inside}));

    // A stop request ends the walk where it is.
    std::vector<NewDir*> found;
    // The eighth question is the first answered with a stop. The first seven nodes in pre-order
    // are Root, Documents, report.txt, notes., Photos and the two images, so with one question per
    // node both images are found and the walk ends at Old, before jpgs.
    int asked = 0;
    TreeFind::findString(QStringLiteral("jpg"), tree.root.get(), [&] { return ++asked > 7; }, found);
    EXPECT_EQ(found, (std::vector<NewDir*>{tree.img1, tree.img2}));
}

TEST_F(Find, ReportsItsMatchesThroughTheMainThread)
{
    findAndWait("jpg");
    EXPECT_EQ(find->findArray(), (std::vector<NewDir*>{tree.img1, tree.img2, tree.oldFile}));
    EXPECT_EQ(find->findCount(), 3u);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(TreeFind::matchesFoundText(find->findArray().size()), "3 Matches Found");
    EXPECT_EQ(find->numFindAttempts(), 1) << "the finished walk stays registered";
    EXPECT_EQ(readers.count(), 0u) << "the walk no longer reads the tree";

    // An empty text still starts and completes a find; it replaces the three earlier matches with
    // none.
    findAndWait("");
    EXPECT_TRUE(find->findArray().empty());
    EXPECT_EQ(find->numFindAttempts(), 1) << "the second took over from the first";
    EXPECT_EQ(find->find(QStringLiteral("jpg"), nullptr, {}), TreeFind::Started::NoTree);
    EXPECT_EQ(find->numFindAttempts(), 1) << "a find without a tree takes no place";
}

TEST_F(Find, NextAndPreviousStepToTheNeighbourAndWrapAround)
{
    findAndWait("jpg");
    EXPECT_EQ(steps("nnn"), (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(steps("n"), std::vector<size_t>{0}) << "after the last, the first";
    EXPECT_EQ(steps("p"), std::vector<size_t>{2}) << "before the first, the last";
    // Positions count from 0 and the text from 1, so position 2 of three reads 3/3.
    EXPECT_EQ(find->highlightedText(2), "3/3 highlighted");

    // Each new find forgets the position of the one before, so the next step starts afresh.
    findAndWait("jpg");
    EXPECT_EQ(steps("nnp"), (std::vector<size_t>{0, 1, 0})) << "Next, Next, Previous: the first again";
    findAndWait("jpg");
    // The first step lands on 0 in either direction; only the second Previous wraps to 2.
    EXPECT_EQ(steps("pp"), (std::vector<size_t>{0, 2})) << "Previous first: the first, then the last";
    EXPECT_EQ(find->highlightedText(0), "1/3 highlighted");
    findAndWait("jpg");
    EXPECT_EQ(steps("ppn"), (std::vector<size_t>{0, 2, 0})) << "and back the other way from the last";

    findAndWait("0002");
    EXPECT_EQ(steps("nnppn"), (std::vector<size_t>{0, 0, 0, 0, 0}));
    findAndWait("nothing");
    // Without matches there is no position to return, which is why steps() is not used here.
    EXPECT_FALSE(find->findNext().has_value());
    EXPECT_FALSE(find->findPrev().has_value());
}

TEST_F(Find, AtMostTwoFindsAndOnlyTheLastOneReports)
{
    EXPECT_EQ(find->find(QStringLiteral("jpg"), tree.root.get(), {}), TreeFind::Started::Walking);
    EXPECT_EQ(find->find(QStringLiteral("report"), tree.root.get(), {}), TreeFind::Started::Walking);
    EXPECT_EQ(find->numFindAttempts(), 2);
    // No report has been run on this thread yet, so both places count as taken even if a worker is
    // already done. The third find is turned away and does not replace the second.
    EXPECT_EQ(find->find(QStringLiteral("readme"), tree.root.get(), {}), TreeFind::Started::Ignored);
    ASSERT_TRUE(posted.runUntil([&] { return !find->running(); }));
    EXPECT_EQ(find->findArray(), std::vector<NewDir*>{tree.report});
    EXPECT_EQ(find->findCount(), 1u) << "the count is the new walk's";
    // Two walks were started but one completion arrives: the first, overtaken by the second, stays
    // silent.
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(find->numFindAttempts(), 1);
    findAndWait("readme");
    EXPECT_EQ(namesOf(find->findArray()), std::vector<std::string>{"README"});
}

TEST_F(Find, ARunningFindIsStoppedWhenTheTreeGoesOffTheScreen)
{
    // Enough files that the walk is still under way when it is stopped.
    for (int i = 0; i < 100000; ++i)
        addFile(tree.empty, u"IMG_" + QString::number(i).toStdU16String() + u".jpg", 1);
    NewDirStore::fillChildrenDirectArrays(tree.root.get());
    tree.rootItem = TreeViewItems::generateViewHelperFor(tree.root.get(), nullptr);
    // The walk holds a share of this pointer while it reads, so a use count back at 1 shows that
    // it has let go.
    auto keepAlive = std::make_shared<int>(1);
    ASSERT_EQ(find->find(QStringLiteral("jpg"), tree.root.get(), keepAlive), TreeFind::Started::Walking);
    // The finds are forgotten at once, without waiting for the worker; the wait comes with
    // enterAlone below.
    find->dropFinds();
    EXPECT_EQ(find->numFindAttempts(), 0);
    {
        TreeReaders::Reader alone = readers.enterAlone(); // returns once the walk has ended
        // The one reader counted is the test's own.
        EXPECT_EQ(readers.count(), 1u);
    }
    EXPECT_EQ(keepAlive.use_count(), 1) << "the walk let go of what it read";
    // Reports already queued by a dropped find must have no effect when they run.
    posted.runPending(); // whatever it posted
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(find->findArray().empty());
    EXPECT_FALSE(find->running());

    // A walk stopped by a change of the tree reports no matches.
    std::optional<TreeReaders::Reader> change{readers.enterAlone()};
    ASSERT_EQ(find->find(QStringLiteral("jpg"), tree.root.get(), {}), TreeFind::Started::Walking);
    change.reset();
    ASSERT_TRUE(posted.runUntil([&] { return !find->running(); }));
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(find->findArray().empty());
}
