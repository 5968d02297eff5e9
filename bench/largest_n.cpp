/*
 * Finds the largest size within a time budget by measuring one size at a time. findLargest()
 * stores each result in the ordered map, and bracket() and nextSize() work from that map alone.
 */
#include "largest_n.h"

namespace bench {

std::pair<int, int> bracket(const Frames& frames, double budgetMs) {
    int fit = 0;
    for (const auto& [size, ms] : frames) {
        // Sizes ascend, so the last fit wins even over a smaller miss; a time equal to the budget
        // is a miss.
        if (ms < budgetMs) {
            fit = size;
        }
    }
    if (fit == 0) {
        return {0, 0};
    }
    for (auto it = frames.upper_bound(fit); it != frames.end(); ++it) {
        if (it->second >= budgetMs) {
            return {fit, it->first};
        }
    }
    return {fit, 0};
}

int nextSize(const Frames& frames, double budgetMs, int step) {
    const auto [fit, over] = bracket(frames, budgetMs);
    if (fit == 0) {
        return 0;
    }
    if (over == 0) {
        return fit < largestSearched ? 2 * fit : 0;
    }
    if (over - fit <= step) {
        return 0;
    }
    // Dividing first lands on tens: 1400 and 1700 give 3100 / 20 = 155, so 1550.
    return (fit + over) / 20 * 10;
}

std::pair<int, int> findLargest(Frames& frames, double budgetMs, int step, const Measure& measure) {
    // A size measured before would be measured again and again.
    for (int size = nextSize(frames, budgetMs, step); size != 0 && frames.count(size) == 0;
         size = nextSize(frames, budgetMs, step)) {
        const double ms = measure(size, bracket(frames, budgetMs).first);
        if (ms < 0.0) {
            break;
        }
        frames[size] = ms;
    }
    return bracket(frames, budgetMs);
}

} // namespace bench
