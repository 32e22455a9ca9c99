#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

// The workers that read the recovered tree on screen (find, preview, saving) and the one
// worker that changes it (an arrangement, the freeing). The tree is changed only while no
// reader reads it: the changing worker asks every reader to stop and waits until all have
// ended. Readers register on the main thread while the tree is shown, before their worker
// starts; a change begins by taking the tree off the screen on the main thread, so no reader
// can join once it has begun. Thread-safe. A copy is a handle to the same readers, which a
// worker may keep after the owner has gone.
class TreeReaders {
    struct State;
    struct Entry;

public:
    // One registration. Ends when destroyed or by end(); move-only.
    class Reader {
    public:
        Reader() = default;
        Reader(Reader&& other) noexcept = default;
        Reader& operator=(Reader&& other) noexcept;
        ~Reader() { end(); }
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        // Whether the tree's owner asked this reader to stop: a reader polls it often and
        // ends its reading soon after.
        bool stopRequested() const;
        // The reader no longer touches the tree. Idempotent.
        void end();
        bool active() const { return state_ != nullptr; }

    private:
        friend class TreeReaders;
        Reader(std::shared_ptr<State> state, std::shared_ptr<Entry> entry);
        std::shared_ptr<State> state_;
        std::shared_ptr<Entry> entry_;
    };

    TreeReaders();

    // A reader joins. stop, when given, is called once (on the thread that asks readers to
    // stop, possibly the main thread) to wake a reader that waits on something else; it must
    // not block. A reader that joins while the tree is being changed is asked to stop at once.
    Reader enter(std::function<void()> stop = {});
    // The changing worker joins: every reader is asked to stop, and this returns once all of
    // them have ended and no other change runs. Worker threads only: it blocks.
    Reader enterAlone();
    // Asks every reader to stop without waiting. Any thread.
    void stopAll();
    // Readers registered and not ended, the changing worker included.
    size_t count() const;

private:
    std::shared_ptr<State> state_;
};
