#pragma once

#include "platform/core/CoreBudget.h"

#include <functional>
#include <vector>

// An image's columns cut into consecutive pieces of about equal work for several threads to paint, each
// piece by the one thread that takes it: how long lines and runs of marks are shared out. The columns are
// weighed in bands of a few pixels, a piece holds whole bands, and a thread is only asked for where its
// share is worth starting one for. Holds the claim on the cores its threads run on for as long as it lives.
class ColumnPieces
{
public:
    struct Work
    {
        // The image's width, and the columns of one band, in pixels.
        int width = 0;
        int bandPixels = 1;
        // The work in each band, and their sum.
        const std::vector<double>* weights = nullptr;
        double total = 0.0;
        // The work as weighed against minWorkPerThread (more than total where each unit costs more).
        double effort = 0.0;
        // A fixed number of pieces, for tests; 0: chosen from the work and the free cores.
        int forcedPieces = 0;
        int minBandsPerPiece = 1;
        double minWorkPerThread = 0.0;
        // Pieces for each thread: one that starts late, or whose core another program takes, then leaves
        // its share to the others instead of keeping them all waiting.
        int piecesPerThread = 1;
    };

    explicit ColumnPieces(const Work& work);
    ColumnPieces(const ColumnPieces&) = delete;
    ColumnPieces& operator=(const ColumnPieces&) = delete;

    // False where one thread is to paint it all: too little work, too few bands, or no core free.
    bool splits() const { return m_edges.size() > 2; }
    int count() const { return splits() ? int(m_edges.size()) - 1 : 0; }

    // Calls paint(left, right) once for every piece (its columns from left up to right), on the cores
    // claimed and on this thread, and returns when all are painted. A thread that cannot start leaves its
    // pieces to the others; a piece whose painting threw on a thread is painted again here at the end.
    void run(const std::function<void(int left, int right)>& paint) const;

private:
    // wanted: the pieces the work asks for, before the cores are claimed.
    ColumnPieces(const Work& work, int wanted);

    CoreBudget::Claim m_cores;
    std::vector<int> m_edges;
};
