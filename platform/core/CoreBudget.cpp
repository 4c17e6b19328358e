/*
 * Keeps one process-wide atomic count of free cores, which a claim lowers in its constructor and
 * raises by the same amount in its destructor.
 */
#include "platform/core/CoreBudget.h"

#include <QThread>
#include <algorithm>
#include <atomic>

namespace {

// Qt counts the cores of the process's affinity mask, not those of the machine.
std::atomic<int>& freeCores()
{
    static std::atomic<int> count{CoreBudget::cores() - 1};
    return count;
}

} // namespace

int CoreBudget::cores()
{
    static const int count = std::max(1, QThread::idealThreadCount());
    return count;
}

int CoreBudget::available()
{
    return freeCores().load(std::memory_order_relaxed);
}

CoreBudget::Claim::Claim(int wanted)
{
    std::atomic<int>& free = freeCores();
    int now = free.load(std::memory_order_relaxed);
    int taken = 0;
    // A failed exchange reloads now, so the share is clamped afresh: wanting 4 with 3 free takes
    // 3, or 1 if another thread takes 2 first.
    do {
        taken = std::clamp(wanted, 0, std::max(0, now));
    } while (taken > 0 && !free.compare_exchange_weak(now, now - taken, std::memory_order_acq_rel));
    m_count = taken;
}

CoreBudget::Claim::~Claim()
{
    if (m_count > 0)
        freeCores().fetch_add(m_count, std::memory_order_acq_rel);
}
