/*
 * Lets a started thread and the callers needing its work race to move one atomic state out of
 * NotBegun, so the thread either runs the work or finds it taken.
 */
#include "platform/core/WarmUp.h"

#include <system_error>
#include <utility>

WarmUp::WarmUp(std::function<void()> work) : m_work(std::move(work)) {}

WarmUp::~WarmUp()
{
    join();
}

bool WarmUp::start()
{
    if (m_started)
        return m_thread.joinable();
    m_started = true;
    try {
        m_thread = std::thread([this] {
            int expected = NotBegun;
            if (!m_state.compare_exchange_strong(expected, Running))
                return;
            m_work();
            m_state.store(Done);
            m_state.notify_all();
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool WarmUp::awaitOrTake()
{
    int state = NotBegun;
    // A failed exchange leaves the actual state in state, so an earlier Taken falls through to
    // false.
    if (m_state.compare_exchange_strong(state, Taken))
        return false;
    while (state == Running) {
        m_state.wait(Running);
        state = m_state.load();
    }
    return state == Done;
}

void WarmUp::join()
{
    if (m_thread.joinable())
        m_thread.join();
}
