// What a run of swarm-bench keeps of its cases and how it judges them: each case's median
// and its counters' extremes over the repetitions, the frame (Update + Draw) at every N
// measured, the bracket the bisection narrows, and the summary table and the plot's data.
#pragma once

#include "largest_n.h"
#include "pinning.h"

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

constexpr double frameBudgetMs = 1000.0 / 60.0;
constexpr int bisectionStep = 50; // bodies: the bisection ends within this of the answer
constexpr int startFrames = 60;
constexpr int identityFrames = 60;
// Targets at every N.
constexpr double updateTarget = 1.05;
constexpr double drawTarget = 1.4;

/// The sizes of a run: the grid's, those of the pairs, and those the search for the largest N
/// added, in its order.
struct Grid {
    const std::vector<int>& sizes;
    const std::vector<int>& ratioSizes;
    const std::vector<int>& bisected;
};

/// Memory per body at the grid's largest N beyond its smallest.
struct Memory {
    double residentPerBody = 0.0;
    double heapPerBody = 0.0;
    double heapBeforeDrawingPerBody = 0.0; // the engine's, the bridge's and the sketch's
};

struct Result {
    double ms = 0.0;
    std::map<std::string, double> counters;
    // Each counter's lowest and highest value over the repetitions, where they were kept.
    std::map<std::string, double> lowest, highest;
};

/// A pair's case with its counters' lowest and highest repetition kept beside the median
/// (Summary keeps them as Result::lowest and Result::highest).
benchmark::internal::Benchmark* withSpread(benchmark::internal::Benchmark* b);

/// One console line per case, its median (or its single run without repetitions), kept for
/// the summary too, with the extremes of the pairs' counters.
class Summary : public benchmark::ConsoleReporter {
public:
    Summary();

    // The machine's description once, though the bisection runs cases again.
    bool ReportContext(const Context& context) override {
        return std::exchange(contextShown, true) || ConsoleReporter::ReportContext(context);
    }

    void ReportRuns(const std::vector<Run>& runs) override;

    const Result* find(const std::string& name) const;

private:
    std::map<std::string, Result> results;
    bool contextShown = false;
};
std::string name(const char* kind, int size);

/// Update plus Draw at N, or a negative number when either did not run there.
double frameMs(const Summary& summary, int size);

/// The frame at every N of the grid and the bisection whose frame was measured.
Frames framesOf(const Summary& summary, const Grid& grid);

/// The largest N that fits and the least larger N measured that does not (0 when there is
/// none), over the grid's sizes and those added to it.
std::pair<int, int> bracket(const Summary& summary, const Grid& grid);

/// The medians as a table for plotting (scripts/bench.sh charts it); false when the file
/// could not be written.
bool writeData(const std::string& path, const Summary& summary, const Grid& grid);

/// The pairs' ratios against the targets, the frame at every N and the largest that fits,
/// and the memory per body.
void printSummary(const Summary& summary, const Grid& grid, const Memory& memory,
                  const std::map<int, bool>& identical, const Core& core);

} // namespace bench
