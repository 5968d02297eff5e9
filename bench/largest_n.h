// The largest N whose frame fits the budget, found by measuring: the grid's sizes first, then
// twice the largest while every size measured fits, then the middle of the bracket until it
// is narrow. Pure: the measuring is the caller's, so that the search is tested without timing.
#pragma once

#include <functional>
#include <map>
#include <utility>

namespace bench {

/// The frame (Update + Draw) at each N measured, in milliseconds.
using Frames = std::map<int, double>;

/// Past this N the search grows no further: no machine draws so many bodies in a frame.
constexpr int largestSearched = 128000;

/// The largest N measured whose frame fits in `budgetMs`, and the least larger N measured
/// whose frame does not (0 when there is none); {0, 0} when no N fits.
std::pair<int, int> bracket(const Frames& frames, double budgetMs);

/// The next N to measure: twice the largest while every N measured fits (up to
/// largestSearched), then the middle of the bracket in tens of bodies while its sizes are more
/// than `step` apart; 0 when there is nothing more to measure.
int nextSize(const Frames& frames, double budgetMs, int step);

/// What one more size costs: the frame at `size` in ms, its scene grown from the `from`
/// bodies of the largest N that fits so far; negative when it could not be measured.
using Measure = std::function<double(int size, int from)>;

/// Measures the sizes that nextSize names, into `frames`, until it names none or a
/// measurement fails; returns the bracket.
std::pair<int, int> findLargest(Frames& frames, double budgetMs, int step, const Measure& measure);

} // namespace bench
