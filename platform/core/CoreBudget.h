#pragma once

// The cores this process may run on (its CPU affinity, as taskset or a cpuset leaves it), shared out among
// the threads that compute at the same time, so that work split over threads never runs more computing
// threads than there are cores. The program's first thread (the GUI thread) always holds one; a thread that
// computes beside it (an image encoding, a helper of one) holds a claim on another while it runs. Claims
// never wait: work that gets fewer cores than it asked for splits itself among fewer threads, and work that
// must run anyway runs without a claim.
namespace CoreBudget {

// The cores this process may run on, at least 1; fixed when first asked.
int cores();
// The cores nobody holds now (the first thread's excluded).
int available();

// A claim on up to `wanted` cores, released when the object goes. count() is how many it got: from 0 to
// wanted, never more than were free.
class Claim
{
public:
    explicit Claim(int wanted);
    ~Claim();
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    int count() const { return m_count; }

private:
    int m_count = 0;
};

} // namespace CoreBudget
