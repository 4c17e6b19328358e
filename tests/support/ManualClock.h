#pragma once

#include "platform/core/Date.h"
#include "platform/link/MainThread.h"

#include <vector>

// A clock that only moves when slept on, and remembers how long each sleep was. Shared by the tests
// of the main-thread calls and of the viewer link.
class ManualClock final : public ThreadClock
{
public:
    explicit ManualClock(Date start) : m_now(start) {}
    Date now() override { return m_now; }
    void sleepUntil(const Date& date) override
    {
        sleeps.push_back(date.timeIntervalSinceReferenceDate() - m_now.timeIntervalSinceReferenceDate());
        if (date > m_now)
            m_now = date;
    }
    std::vector<double> sleeps;

private:
    Date m_now;
};
