/*
 * Checks that a process-wide count of spare cores is shared out correctly between claims.
 * initTestCase narrows the process to three cores, of which the first thread holds one, so the
 * expected numbers in the tests all start from two free. A claim takes what it can get when it is
 * built and gives it back when it is destroyed. Each test therefore has to end with all its claims
 * gone, or the next would start with fewer cores.
 */
#include "platform/core/CoreBudget.h"

#include <QtTest>
#include <algorithm>
#include <atomic>
#include <memory>
#include <numeric>
#include <sched.h>
#include <thread>
#include <vector>

// The test runs on three cores of its own affinity mask (chosen before the budget first counts them), so
// that two are there to share out whatever machine runs it.
class TestCoreBudget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void coresAreThoseOfTheAffinityMask();
    void claimsShareOutTheFreeCores_data();
    void claimsShareOutTheFreeCores();
    void concurrentClaimsNeverOverdraw();
};

void TestCoreBudget::initTestCase()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    QCOMPARE(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    // A skip in initTestCase skips all the tests of the class, which could not meet their fixed
    // numbers on fewer cores.
    if (CPU_COUNT(&allowed) < 3)
        QSKIP("three cores are needed");
    cpu_set_t three;
    CPU_ZERO(&three);
    // Takes the first three cores that are allowed, not cores 0 to 2: a mask of 2, 5, 7 and 9
    // gives 2, 5 and 7.
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 3; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &three);
            ++taken;
        }
    }
    QCOMPARE(sched_setaffinity(0, sizeof three, &three), 0);
}

void TestCoreBudget::coresAreThoseOfTheAffinityMask()
{
    QCOMPARE(CoreBudget::cores(), 3);
    // The first thread holds one.
    QCOMPARE(CoreBudget::available(), 2);
}

void TestCoreBudget::claimsShareOutTheFreeCores_data()
{
    QTest::addColumn<QList<int>>("wanted");
    QTest::addColumn<QList<int>>("granted");
    QTest::newRow("one each until none is left") << QList<int>{1, 1, 1} << QList<int>{1, 1, 0};
    QTest::newRow("more than there are") << QList<int>{5, 1} << QList<int>{2, 0};
    QTest::newRow("what is left of a larger wish") << QList<int>{1, 3} << QList<int>{1, 1};
    QTest::newRow("nothing or less asks for nothing") << QList<int>{0, -2, 2} << QList<int>{0, 0, 2};
}

void TestCoreBudget::claimsShareOutTheFreeCores()
{
    QFETCH(QList<int>, wanted);
    QFETCH(QList<int>, granted);
    {
        // The unique_ptrs let one claim be given back while the others are still held.
        std::vector<std::unique_ptr<CoreBudget::Claim>> claims;
        QList<int> got;
        for (int count : wanted) {
            claims.push_back(std::make_unique<CoreBudget::Claim>(count));
            got << claims.back()->count();
        }
        QCOMPARE(got, granted);
        QCOMPARE(CoreBudget::available(), 2 - std::accumulate(granted.begin(), granted.end(), 0));
        // A claim given back is there for the next one.
        claims.front().reset();
        // With wishes of 1 and 3 both cores are taken, one each; giving back the first leaves one
        // free, which this claim gets.
        const CoreBudget::Claim again(wanted.front());
        QCOMPARE(again.count(), granted.front());
    }
    QCOMPARE(CoreBudget::available(), 2);
}

void TestCoreBudget::concurrentClaimsNeverOverdraw()
{
    std::atomic<int> held{0};
    std::atomic<int> most{0};
    std::atomic<int> grants{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                // The wishes run through 0, 1, 2 and 3, shifted from thread to thread, so both
                // empty and too large ones meet.
                const CoreBudget::Claim claim((i + t) % 4);
                // held rises after the claim is granted and falls before it is destroyed, so it
                // cannot exceed what is really out; a value above 2 means the budget gave too
                // much.
                const int now = held.fetch_add(claim.count()) + claim.count();
                int seen = most.load();
                // A failed exchange reloads seen, so the loop ends once most is at least now,
                // whichever thread raised it.
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                grants.fetch_add(claim.count() > 0 ? 1 : 0);
                held.fetch_sub(claim.count());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    QVERIFY2(most.load() <= 2, qPrintable(QString::number(most.load())));
    // A budget that granted nothing would pass the check above.
    QVERIFY(grants.load() > 0);
    QCOMPARE(CoreBudget::available(), 2);
}

QTEST_GUILESS_MAIN(TestCoreBudget)
#include "tst_CoreBudget.moc"
