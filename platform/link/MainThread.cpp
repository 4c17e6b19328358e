#include "platform/link/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <atomic>
#include <chrono>
#include <thread>

void MainThread::perform(std::function<void()> call)
{
    perform(nullptr, std::move(call));
}

void MainThread::perform(QObject* context, std::function<void()> call)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || !call)
        return;
    // Every call is posted to the application object, so all of them sit in the main thread's one
    // queue in the order they were posted, whichever thread posted them.
    const bool guarded = context != nullptr;
    QPointer<QObject> guard(context);
    QMetaObject::invokeMethod(
        app,
        [guarded, guard, call = std::move(call)] {
            if (guarded && guard.isNull())
                return;
            call();
        },
        Qt::QueuedConnection);
}

namespace {

class SystemClock final : public ThreadClock
{
public:
    Date now() override { return Date::now(); }
    void sleepUntil(const Date& date) override
    {
        // Sleep in slices and look at the wall clock again, so a long sleep ends on time even when
        // the sleep itself overshoots or the clock is set.
        for (;;) {
            const double left =
                date.timeIntervalSinceReferenceDate() - Date::now().timeIntervalSinceReferenceDate();
            if (!(left > 0.0))
                return;
            const double slice = left < 0.05 ? left : 0.05;
            std::this_thread::sleep_for(std::chrono::duration<double>(slice));
        }
    }
};

std::atomic<ThreadClock*> installedClock{nullptr};

} // namespace

ThreadClock& ThreadClock::system()
{
    static SystemClock clock;
    return clock;
}

ThreadClock& ThreadClock::current()
{
    ThreadClock* clock = installedClock.load();
    return clock != nullptr ? *clock : system();
}

ThreadClock* ThreadClock::setCurrent(ThreadClock* clock)
{
    ThreadClock* previous = installedClock.exchange(clock);
    return previous != nullptr ? previous : &system();
}

Date dateWithTimeIntervalSinceNow(double seconds)
{
    return Date(ThreadClock::current().now().timeIntervalSinceReferenceDate() + seconds);
}

void sleepUntilDate(const Date& date)
{
    ThreadClock::current().sleepUntil(date);
}
