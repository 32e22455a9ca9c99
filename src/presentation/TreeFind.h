#pragma once

#include "NewDir.h"
#include "TreeReaders.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The find in the recovered tree on screen: walks on worker threads, at most two finds under
// way (the running walk and the one that takes over from it), and the matches with the steps
// through them. Made and used on the main thread; its workers report through post, which
// runs their reports on the main thread only while the owner lives.
class TreeFind {
public:
    using Post = std::function<void(std::function<void()>)>;
    struct Events {
        // The count so far of the walk that runs, every so often while it runs.
        std::function<void(uint32_t findCount)> counted;
        // findThreadComplete: the walk's matches are in findArray.
        std::function<void()> complete;
    };

    TreeFind(TreeReaders readers, Post post, Events events);
    ~TreeFind();
    TreeFind(const TreeFind&) = delete;
    TreeFind& operator=(const TreeFind&) = delete;

    // findString:inDir: the nodes at and below dir, in pre-order, whose item's name contains
    // text, ignoring case; a node without an item or a name is not searched below. An empty
    // text matches nothing. Stops once stop() holds; every so often tells progress the count
    // so far. Any thread, while the tree stays as it is.
    static void findString(const QString& text, NewDir* dir, const std::function<bool()>& stop,
        std::vector<NewDir*>& found, const std::function<void(size_t)>& progress = {});

    // find: a walk of the tree under root for text, registered as one of the tree's readers
    // and taking over from the walk that runs, which is asked to stop and ends before this
    // one begins. keepAlive holds what the walk reads besides the nodes (their items).
    // Ignored while two finds are under way; otherwise the matches are emptied, and without
    // a tree (root null) nothing is walked and no place among the two is taken.
    enum class Started { Ignored, NoTree, Walking };
    Started find(const QString& text, NewDir* root, std::shared_ptr<const void> keepAlive);
    // The tree goes off the screen to be rearranged or freed: every walk is asked to stop,
    // none reports any more and the matches are emptied.
    void dropFinds();

    // findNext:, findPrev: the index of the match to show; none while there are no matches.
    // A change of direction lands on the neighbour of the match shown last; both wrap.
    std::optional<size_t> findNext();
    std::optional<size_t> findPrev();
    // "%u/%lu highlighted" for the match at index.
    std::string highlightedText(size_t index) const;
    static std::string matchesFoundText(size_t count);

    const std::vector<NewDir*>& findArray() const { return findArray_; }
    int32_t findArrayIndex() const { return findArrayIndex_; }
    int32_t findArrayIndexTrend() const { return findArrayIndexTrend_; }
    uint32_t findCount() const { return findCount_; }
    int32_t numFindAttempts() const { return numFindAttempts_; }
    // A walk has been started and has not reported its end.
    bool running() const;

private:
    struct Run;
    static void findThreadSel(std::shared_ptr<Run> run, std::shared_ptr<Run> previous, Post post);
    void resetSteps();

    TreeReaders readers_;
    Post post_;
    Events events_;
    std::vector<NewDir*> findArray_;
    int32_t findArrayIndex_ = 0;
    int32_t findArrayIndexTrend_ = 0;
    uint32_t findCount_ = 0;
    int32_t numFindAttempts_ = 0;
    // The walk registered last.
    std::shared_ptr<Run> findThread_;
    // Lets the workers' reports find this object, or nothing once it is gone.
    std::shared_ptr<TreeFind*> self_;
};
