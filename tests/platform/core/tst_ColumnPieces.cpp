/*
 * Checks how a width of columns is cut into pieces and handed to a painting callback. Each test
 * describes the job with work(), builds a ColumnPieces from it and lets run() call back with the
 * left and right edge of each piece. The callback may come from several threads at once and in no
 * fixed order, so the tests collect under a mutex and sort or count afterwards. When the job is
 * too small or badly described there are no pieces at all, and run() does not call back.
 */
#include "platform/core/ColumnPieces.h"

#include <QtTest>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <vector>

// The columns shared out among threads: the pieces lie side by side over the whole width, each of whole
// bands, of about equal work; every piece is painted once, also where a thread fails on one.
class TestColumnPieces : public QObject
{
    Q_OBJECT

private slots:
    void piecesCoverTheColumnsInBandsOfEqualWork_data();
    void piecesCoverTheColumnsInBandsOfEqualWork();
    void littleWorkStaysOnOneThread_data();
    void littleWorkStaysOnOneThread();
    void everyPieceIsPaintedOnce();
};

namespace {

ColumnPieces::Work work(int width, int bandPixels, const std::vector<double>& weights, int forced)
{
    const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
    return {.width = width,
            .bandPixels = bandPixels,
            .weights = &weights,
            .total = total,
            .effort = total,
            .forcedPieces = forced,
            .minBandsPerPiece = 2,
            .minWorkPerThread = 100.0,
            .piecesPerThread = 2};
}

struct Piece
{
    int left;
    int right;
    bool operator<(const Piece& other) const { return left < other.left; }
};

std::vector<Piece> paintedPieces(const ColumnPieces& pieces)
{
    std::mutex mutex;
    std::vector<Piece> painted;
    // The lock is needed because pieces painted at the same time would otherwise push into one
    // vector together.
    pieces.run([&](int left, int right) {
        const std::scoped_lock lock(mutex);
        painted.push_back({left, right});
    });
    // Pieces arrive in the order the threads finish them; sorting by left edge lets the caller
    // check that they join up.
    std::sort(painted.begin(), painted.end());
    return painted;
}

} // namespace

void TestColumnPieces::piecesCoverTheColumnsInBandsOfEqualWork_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<std::vector<double>>("weights");
    QTest::addColumn<int>("forced");
    // The most work one piece may hold, beyond an equal share, in bands' weights.
    QTest::addColumn<double>("slack");

    // The total is 500, so a piece may hold 500 / 4 + 50 = 175: three bands pass, four do not.
    QTest::newRow("even work, four pieces") << 320 << std::vector<double>(10, 50.0) << 4 << 50.0;
    // Nine bands of 32 take 288 columns, which leaves 22 for the tenth.
    QTest::newRow("a last band narrower than the others")
        << 310 << std::vector<double>(10, 50.0) << 3 << 50.0;
    std::vector<double> heavyLeft(12, 10.0);
    heavyLeft[0] = heavyLeft[1] = 500.0;
    // The total is 1100, so the limit is 1100 / 3 + 500, about 867. One heavy band fits in a
    // piece, both together (1000) do not.
    QTest::newRow("the work all at the left") << 384 << heavyLeft << 3 << 500.0;
    // With no slack each piece must hold exactly one band, although work() asks for at least two a
    // piece: a forced count goes before that minimum.
    QTest::newRow("as many pieces as bands") << 96 << std::vector<double>(3, 50.0) << 3 << 0.0;
    QTest::newRow("more pieces asked for than bands") << 96 << std::vector<double>(3, 50.0) << 7 << 0.0;
}

void TestColumnPieces::piecesCoverTheColumnsInBandsOfEqualWork()
{
    QFETCH(int, width);
    QFETCH(std::vector<double>, weights);
    QFETCH(int, forced);
    QFETCH(double, slack);
    constexpr int kBand = 32;
    const ColumnPieces pieces(work(width, kBand, weights, forced));
    QVERIFY(pieces.splits());
    // A piece is at least one band, so a request for 7 pieces of 3 bands gives 3.
    QCOMPARE(pieces.count(), std::min(forced, int(weights.size())));
    const std::vector<Piece> painted = paintedPieces(pieces);
    QCOMPARE(int(painted.size()), pieces.count());
    const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
    int left = 0;
    for (const Piece& piece : painted) {
        // Starting at 0, each piece must begin where the one before ended; with the check against
        // the width after the loop this excludes gaps and overlaps.
        QCOMPARE(piece.left, left);
        QVERIFY(piece.right > piece.left);
        QVERIFY(piece.left % kBand == 0);
        QVERIFY(piece.right % kBand == 0 || piece.right == width);
        double share = 0.0;
        // A narrow last band counts in full: for a right edge of 310, band 9 starts at 288 and is
        // still included.
        for (int band = piece.left / kBand; band * kBand < piece.right; ++band)
            share += weights[std::size_t(band)];
        // The 1e-9 absorbs rounding in the sums, which matters for the rows whose slack is 0.
        QVERIFY2(share <= total / pieces.count() + slack + 1e-9,
                 qPrintable(QStringLiteral("%1..%2 holds %3").arg(piece.left).arg(piece.right).arg(share)));
        left = piece.right;
    }
    QCOMPARE(left, width);
}

void TestColumnPieces::littleWorkStaysOnOneThread_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<std::vector<double>>("weights");
    QTest::addColumn<int>("forced");

    QTest::newRow("less than two threads' work") << 640 << std::vector<double>(20, 9.0) << 0;
    // 30 columns do not fill one band of 32, so even a forced count of 4 has nothing to cut.
    QTest::newRow("one band") << 30 << std::vector<double>(1, 1e6) << 4;
    QTest::newRow("one piece asked for") << 640 << std::vector<double>(20, 1e6) << 1;
    // 640 columns make 20 bands but there are 19 weights; the mismatch means no split, whatever
    // count is forced.
    QTest::newRow("weights not one a band") << 640 << std::vector<double>(19, 1e6) << 4;
}

void TestColumnPieces::littleWorkStaysOnOneThread()
{
    QFETCH(int, width);
    QFETCH(std::vector<double>, weights);
    QFETCH(int, forced);
    const ColumnPieces pieces(work(width, 32, weights, forced));
    QVERIFY(!pieces.splits());
    // Unsplit work counts as zero pieces, not one, so the caller has to paint the whole width
    // itself.
    QCOMPARE(pieces.count(), 0);
    QVERIFY(paintedPieces(pieces).empty());
}

// A piece that throws the first time it is painted (on whichever thread) is painted again at the end; no
// piece is painted twice otherwise.
void TestColumnPieces::everyPieceIsPaintedOnce()
{
    const std::vector<double> weights(16, 1e6);
    const ColumnPieces pieces(work(512, 32, weights, 8));
    QCOMPARE(pieces.count(), 8);
    std::mutex mutex;
    std::vector<int> done(512, 0);
    std::atomic<bool> thrown{false};
    pieces.run([&](int left, int right) {
        // exchange() returns the old value, so just the first visit to this piece throws. With 16
        // equal bands in 8 pieces each is 64 columns wide, and the third starts at 128.
        if (left == 128 && !thrown.exchange(true))
            throw std::runtime_error("out of memory");
        const std::scoped_lock lock(mutex);
        for (int x = left; x < right; ++x)
            ++done[std::size_t(x)];
    });
    // If no piece began at 128 nothing would be thrown and the retry would go untested; this check
    // rules that out.
    QVERIFY(thrown);
    QVERIFY(std::all_of(done.begin(), done.end(), [](int times) { return times == 1; }));
}

QTEST_GUILESS_MAIN(TestColumnPieces)
#include "tst_ColumnPieces.moc"
