#pragma once

#include <atomic>
#include <functional>
#include <thread>

// Work that a thread of its own starts ahead of need, done at most once: whoever needs its result waits
// only while the thread is at it, and takes it over when the thread has not begun it (the thread then
// leaves it alone), so the work is never done twice and never waited for before it has begun.
// start(), join() and the destructor are for one thread (the one that owns the warm-up); awaitOrTake()
// may be called on any.
class WarmUp
{
public:
    // The work must not throw.
    explicit WarmUp(std::function<void()> work);
    // Joins the thread.
    ~WarmUp();
    WarmUp(const WarmUp&) = delete;
    WarmUp& operator=(const WarmUp&) = delete;

    // Starts the thread, once; false where no thread can start, which leaves the work to awaitOrTake()'s
    // caller.
    bool start();
    // For the one that needs the work done: true once it is, after waiting while the thread does it; false
    // when the thread had not begun it (at this call or an earlier one), and now never will: the caller
    // does it, or lets it happen where it would have without the warm-up.
    bool awaitOrTake();
    // Waits for the thread to end.
    void join();

private:
    enum State : int
    {
        NotBegun,
        Running,
        Done,
        Taken
    };
    std::function<void()> m_work;
    std::atomic<int> m_state{NotBegun};
    std::thread m_thread;
    bool m_started = false;
};
