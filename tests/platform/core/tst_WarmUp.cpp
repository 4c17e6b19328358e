#include "platform/core/WarmUp.h"

#include <QtTest>
#include <atomic>
#include <future>
#include <thread>

// Work started ahead of need on a thread of its own: done once at most, awaited only while under way,
// taken over (and then never done by the thread) when the thread has not begun it.
class TestWarmUp : public QObject
{
    Q_OBJECT

private slots:
    void threadDoesTheWorkOnce();
    void awaitWaitsForTheWorkUnderWay();
    void workTakenBeforeTheThreadBeginsIsLeftToTheTaker();
};

void TestWarmUp::threadDoesTheWorkOnce()
{
    std::atomic<int> runs{0};
    std::thread::id worker;
    {
        WarmUp warmUp([&] {
            worker = std::this_thread::get_id();
            ++runs;
        });
        QVERIFY(warmUp.start());
        // A second start neither starts another thread nor runs the work again.
        QVERIFY(warmUp.start());
        // Whether the thread is at it or done, or had not begun: the work is done once at most.
        if (warmUp.awaitOrTake()) {
            QCOMPARE(runs.load(), 1);
            QVERIFY(worker != std::this_thread::get_id());
        } else {
            QCOMPARE(runs.load(), 0);
        }
        // The result stays as it was for later callers.
        const int before = runs.load();
        warmUp.awaitOrTake();
        QCOMPARE(runs.load(), before);
    }
    QVERIFY(runs.load() <= 1);

    // Once the thread has begun, its work is awaited, not taken, and the destructor joins the thread.
    std::promise<void> begun;
    std::atomic<int> done{0};
    {
        WarmUp warmUp([&] {
            begun.set_value();
            ++done;
        });
        QVERIFY(warmUp.start());
        begun.get_future().wait();
    }
    QCOMPARE(done.load(), 1);
}

void TestWarmUp::awaitWaitsForTheWorkUnderWay()
{
    std::promise<void> begun;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    int result = 0;
    WarmUp warmUp([&] {
        begun.set_value();
        released.wait();
        result = 42;
    });
    QVERIFY(warmUp.start());
    begun.get_future().wait();

    std::promise<void> waiting;
    bool awaited = false;
    int seen = 0;
    std::thread needer([&] {
        waiting.set_value();
        awaited = warmUp.awaitOrTake();
        // The work's result is there as soon as the wait ends.
        seen = result;
    });
    waiting.get_future().wait();
    release.set_value();
    needer.join();
    QVERIFY(awaited);
    QCOMPARE(seen, 42);
}

void TestWarmUp::workTakenBeforeTheThreadBeginsIsLeftToTheTaker()
{
    std::atomic<int> runs{0};
    WarmUp warmUp([&] { ++runs; });
    QVERIFY(!warmUp.awaitOrTake());
    QVERIFY(warmUp.start());
    warmUp.join();
    QCOMPARE(runs.load(), 0);
    QVERIFY(!warmUp.awaitOrTake());
    QCOMPARE(runs.load(), 0);
}

QTEST_GUILESS_MAIN(TestWarmUp)
#include "tst_WarmUp.moc"
