/*
 * Checks that MainThread::perform queues work for the main thread's event loop and that sleeping
 * goes through the installed ThreadClock. The tests themselves run on the main thread, so queued
 * calls wait until a QTRY macro runs the loop, and whatever they capture by reference must live
 * until then.
 */
#include "platform/link/MainThread.h"
#include "tests/support/ManualClock.h"

#include <QTest>
#include <QThread>
#include <memory>
#include <thread>
#include <vector>

class TestMainThread : public QObject
{
    Q_OBJECT

private slots:
    void callsRunLaterInOrderOnTheMainThread();
    void callFromTheMainThreadIsNotRunAtOnce();
    void destroyedContextSkipsTheCall();
    void sleepUsesTheInstalledClock();
    void systemClockSleepsPastTheDate();
};

void TestMainThread::callsRunLaterInOrderOnTheMainThread()
{
    std::vector<int> order;
    bool allOnMain = true;
    QThread* main = QThread::currentThread();
    constexpr int kPerThread = 200;
    // One worker at a time posts its share, so the expected order is known; the calls still cross
    // from other threads to the main one.
    for (int t = 0; t < 3; ++t) {
        std::thread worker([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // The value is fixed when posting: worker 2 at i = 5 posts 405. The vector needs
                // no lock, as only the main thread touches it.
                MainThread::perform([&, value = t * kPerThread + i] {
                    allOnMain = allOnMain && QThread::currentThread() == main;
                    order.push_back(value);
                });
            }
        });
        worker.join();
    }
    // All 600 calls are posted, but the main thread has not returned to its event loop yet.
    QVERIFY(order.empty());
    QTRY_COMPARE(order.size(), size_t(3 * kPerThread));
    QVERIFY(allOnMain);
    for (int i = 0; i < 3 * kPerThread; ++i)
        QCOMPARE(order[size_t(i)], i);
}

void TestMainThread::callFromTheMainThreadIsNotRunAtOnce()
{
    QStringList log;
    MainThread::perform([&] { log << QStringLiteral("first"); });
    MainThread::perform([&] {
        log << QStringLiteral("second");
        MainThread::perform([&] { log << QStringLiteral("queued from a call"); });
    });
    log << QStringLiteral("caller");
    QTRY_COMPARE(log.size(), 4);
    QCOMPARE(log, (QStringList{"caller", "first", "second", "queued from a call"}));
}

void TestMainThread::destroyedContextSkipsTheCall()
{
    int ran = 0;
    auto context = std::make_unique<QObject>();
    MainThread::perform(context.get(), [&] { ran += 1; });
    // A null context means no guard, so this call runs; ran ends at 10, not 11.
    MainThread::perform(nullptr, [&] { ran += 10; });
    context.reset();
    bool done = false;
    // Calls run in order, so this one marks that the earlier ones had their turn.
    MainThread::perform([&] { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(ran, 10);
}

void TestMainThread::sleepUsesTheInstalledClock()
{
    ManualClock clock(Date(1000.0));
    ThreadClock* previous = ThreadClock::setCurrent(&clock);
    QCOMPARE(dateWithTimeIntervalSinceNow(0.5), Date(1000.5));
    sleepUntilDate(dateWithTimeIntervalSinceNow(3.0));
    sleepUntilDate(dateWithTimeIntervalSinceNow(0.5));
    QCOMPARE(&ThreadClock::current(), static_cast<ThreadClock*>(&clock));
    // The clock lives on this stack frame and must not stay installed beyond it.
    ThreadClock::setCurrent(previous);
    QCOMPARE(clock.sleeps, (std::vector<double>{3.0, 0.5}));
    // Each sleep moves the manual clock on: 1000 + 3 + 0.5.
    QCOMPARE(clock.now(), Date(1003.5));
    QCOMPARE(&ThreadClock::current(), &ThreadClock::system());
}

void TestMainThread::systemClockSleepsPastTheDate()
{
    const Date until = dateWithTimeIntervalSinceNow(0.05);
    sleepUntilDate(until);
    QVERIFY(Date::now() >= until);
}

QTEST_GUILESS_MAIN(TestMainThread)
#include "tst_MainThread.moc"
