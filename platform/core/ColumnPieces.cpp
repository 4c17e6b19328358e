/*
 * Decides whether painting is worth sharing out, claims cores for it, and cuts the columns at band
 * borders into pieces of similar work. run() then hands out the pieces through one atomic counter
 * to the helper threads and the calling thread. When the constructor declines to split, there are
 * no edges and run() paints nothing, so the caller must test splits() and paint by itself.
 */
#include "platform/core/ColumnPieces.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <thread>

namespace {

int bandCountOf(const ColumnPieces::Work& work)
{
    // Rounded up: a width of 10 in bands of 4 gives 3 bands, the last only 2 pixels wide.
    return work.width > 0 ? (work.width + work.bandPixels - 1) / work.bandPixels : 0;
}

int maxPiecesOf(const ColumnPieces::Work& work)
{
    return std::max(1, bandCountOf(work) / std::max(1, work.minBandsPerPiece));
}

// Pieces wanted: the test's number, or a thread for each share of the work worth starting one for.
int wantedPieces(const ColumnPieces::Work& work)
{
    const int bands = bandCountOf(work);
    if (bands < 2 || !work.weights || int(work.weights->size()) != bands)
        return 0;
    if (work.forcedPieces > 0)
        return std::min(work.forcedPieces, bands);
    // Without a minimum per thread this is 0, and the work is not split unless a number is forced.
    const double perThread = work.minWorkPerThread > 0.0 ? work.effort / work.minWorkPerThread : 0.0;
    return int(std::min<double>({double(CoreBudget::cores()), double(maxPiecesOf(work)),
                                 std::isfinite(perThread) ? std::floor(perThread) : 0.0}));
}

} // namespace

ColumnPieces::ColumnPieces(const Work& work) : ColumnPieces(work, wantedPieces(work)) {}

// One core fewer than wanted is claimed, because the calling thread paints too.
ColumnPieces::ColumnPieces(const Work& work, int wanted) : m_cores(std::max(0, wanted - 1))
{
    if (wanted < 2 || (work.forcedPieces == 0 && m_cores.count() == 0))
        return;
    const int bandCount = bandCountOf(work);
    const int pieces =
        work.forcedPieces > 0
            ? wanted
            : std::min(maxPiecesOf(work), (1 + m_cores.count()) * std::max(1, work.piecesPerThread));
    // Consecutive bands of about equal work; every piece holds at least one band.
    const std::vector<double>& weights = *work.weights;
    m_edges.push_back(0);
    double sum = 0.0;
    // A piece ends once the running sum reaches its share, or when only one band is left for each
    // remaining piece. With weights 1, 1, 6 and two pieces the share is 4; after the second band
    // the sum is just 2, but one band and one piece remain, so the cut falls there.
    for (int band = 0; band < bandCount && int(m_edges.size()) < pieces; ++band) {
        sum += weights[std::size_t(band)];
        const int piecesLeft = pieces - int(m_edges.size());
        const int bandsLeft = bandCount - (band + 1);
        if ((sum >= work.total * double(m_edges.size()) / double(pieces) && bandsLeft >= piecesLeft) ||
            bandsLeft == piecesLeft)
            m_edges.push_back((band + 1) * work.bandPixels);
    }
    // The loop never ends a piece at the last band, whose end is the image's.
    m_edges.push_back(work.width);
}

void ColumnPieces::run(const std::function<void(int left, int right)>& paint) const
{
    const int pieceCount = count();
    // Chars and not vector<bool>, whose packed bits several threads could not set independently.
    std::vector<char> painted(std::size_t(pieceCount), 0);
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next.fetch_add(1); i < pieceCount; i = next.fetch_add(1)) {
            try {
                paint(m_edges[std::size_t(i)], m_edges[std::size_t(i) + 1]);
                painted[std::size_t(i)] = 1;
            } catch (const std::exception&) {
            }
        }
    };
    {
        // Joined however this block is left.
        std::vector<std::jthread> helpers;
        try {
            helpers.reserve(std::size_t(m_cores.count()));
            for (int i = 0; i < std::min(m_cores.count(), pieceCount - 1); ++i)
                helpers.emplace_back(work);
        } catch (const std::exception&) {
        }
        work();
    }
    // By now the helpers are joined, so the flags can be read plainly. A piece may be painted over
    // a partial first attempt, and an exception this time reaches the caller.
    for (int i = 0; i < pieceCount; ++i) {
        if (!painted[std::size_t(i)])
            paint(m_edges[std::size_t(i)], m_edges[std::size_t(i) + 1]);
    }
}
