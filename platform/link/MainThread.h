#pragma once

#include "platform/core/Date.h"

#include <QObject>
#include <functional>

// Runs work on the main thread later: every call is queued behind the calls queued before it and runs
// from the main thread's event loop, never at once, even when queued from the main thread itself.
class MainThread
{
public:
    static void perform(std::function<void()> call);
    // As perform(call), but the call is skipped when context is destroyed before it runs.
    static void perform(QObject* context, std::function<void()> call);
};

// The clock that threads sleep on. The system clock reads the wall clock and really sleeps; tests
// install a clock of their own so that waits of seconds take no time and can be checked.
class ThreadClock
{
public:
    virtual ~ThreadClock() = default;

    virtual Date now() = 0;
    // Blocks the calling thread until date has passed (returns at once when it already has).
    virtual void sleepUntil(const Date& date) = 0;

    // The clock in use; the system clock unless one was installed.
    static ThreadClock& current();
    // Installs clock (not owned; nullptr restores the system clock); returns the one in use before.
    static ThreadClock* setCurrent(ThreadClock* clock);

    static ThreadClock& system();
};

// The moment seconds from now, on the current clock.
Date dateWithTimeIntervalSinceNow(double seconds);
// Blocks the calling thread until date, on the current clock.
void sleepUntilDate(const Date& date);
