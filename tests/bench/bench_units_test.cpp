// What swarm-bench makes of its measurements, fed made-up ones: the order of a pair's turns,
// the spread of a ratio over the repetitions as the summary prints it, and the search for the
// largest N whose frame fits the budget.
#include "largest_n.h"
#include "report.h"
#include "turns.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// --- The pairs' turns ----------------------------------------------------------------------

struct TurnsCase {
    int frames, block;
    bool sketchFirst;
    const char* turns; // S: the sketch's case, R: its floor; each with its frames
};

void PrintTo(const TurnsCase& c, std::ostream* out) {
    *out << c.frames << " frames in turns of " << c.block
         << (c.sketchFirst ? ", sketch" : ", floor") << " first";
}

class PairTurns : public ::testing::TestWithParam<TurnsCase> {};

// Each round starts with the other case than the round before, and both get every frame.
TEST_P(PairTurns, AlternateWhichCaseGoesFirstInEveryRound) {
    const TurnsCase& c = GetParam();
    std::ostringstream turns;
    int sketchFrames = 0, floorFrames = 0;
    bench::takeTurns(c.frames, c.block, c.sketchFirst, [&](bool sketch, int count) {
        turns << (turns.tellp() > 0 ? " " : "") << (sketch ? 'S' : 'R') << count;
        (sketch ? sketchFrames : floorFrames) += count;
    });
    EXPECT_EQ(turns.str(), c.turns);
    EXPECT_EQ(sketchFrames, c.frames);
    EXPECT_EQ(floorFrames, c.frames);
}

INSTANTIATE_TEST_SUITE_P(, PairTurns,
                         ::testing::Values(TurnsCase{3, 1, true, "S1 R1 R1 S1 S1 R1"},
                                           TurnsCase{4, 1, false, "R1 S1 S1 R1 R1 S1 S1 R1"},
                                           TurnsCase{25, 10, true, "S10 R10 R10 S10 S5 R5"},
                                           TurnsCase{7, 10, false, "R7 S7"}));

TEST(PairRepetitions, EachPairAlternatesWhichCaseGoesFirstOnItsOwn) {
    bench::FirstOfPair first;
    std::vector<bool> seen;
    for (int pair : {200, 200, 1000, 200, -200, 1000, -200}) {
        seen.push_back(first.sketchFirst(pair));
    }
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, true, true, false, false}));
}

// --- The spread the summary prints ---------------------------------------------------------

// A pair's case whose repetitions report the given ratios, one each, run through Google
// Benchmark's statistics and the summary's reporter as swarm-bench runs its pairs.
bench::Summary runPair(const std::string& caseName, const std::vector<double>& ratios) {
    benchmark::ClearRegisteredBenchmarks();
    auto next = std::make_shared<std::size_t>(0);
    auto* b = benchmark::RegisterBenchmark(caseName.c_str(), [ratios, next](benchmark::State& s) {
        for (auto _ : s) {
            s.SetIterationTime(0.001);
        }
        const double ratio = ratios[(*next)++ % ratios.size()];
        s.counters["ratio"] = ratio;
        s.counters["update_ms"] = 2.0 * ratio;
        s.counters["raw_ms"] = 2.0;
    });
    bench::withSpread(b->UseManualTime()
                          ->Iterations(1)
                          ->Repetitions(static_cast<int>(ratios.size()))
                          ->ReportAggregatesOnly(true));
    bench::Summary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    benchmark::ClearRegisteredBenchmarks();
    return summary;
}

// The summary's row of the pairs at N = 200: "200 ... median [lowest-highest] ...".
std::string pairRow(const bench::Summary& summary) {
    const std::vector<int> sizes = {200}, none;
    const bench::Grid grid{sizes, sizes, none};
    ::testing::internal::CaptureStdout();
    bench::printSummary(summary, grid, bench::Memory{}, {}, bench::Core{});
    std::istringstream out(::testing::internal::GetCapturedStdout());
    for (std::string line; std::getline(out, line);) {
        if (line.rfind("200 ", 0) == 0) {
            return line;
        }
    }
    return "";
}

TEST(PairSpread, TheSummaryPrintsTheLowestAndTheHighestRepetitionInThatOrder) {
    const bench::Summary summary = runPair("RawEngine/200", {1.02, 1.31, 0.94, 1.08, 1.17});
    const std::string row = pairRow(summary);
    EXPECT_NE(row.find(" 1.080 [0.940-1.310]"), std::string::npos) << row;
    const bench::Result* r = summary.find("RawEngine/200");
    ASSERT_NE(r, nullptr);
    EXPECT_DOUBLE_EQ(r->lowest.at("ratio"), 0.94);
    EXPECT_DOUBLE_EQ(r->highest.at("ratio"), 1.31);
}

// --- The largest N -------------------------------------------------------------------------

constexpr double budget = bench::frameBudgetMs;
constexpr int step = bench::bisectionStep;
const std::vector<int> grid = {200, 400, 600, 800, 1000, 1200, 1400, 1700, 2000};

struct Bracketed {
    const char* name;
    bench::Frames frames;
    int fit, over;
};

void PrintTo(const Bracketed& c, std::ostream* out) {
    *out << c.name;
}

class Bracket : public ::testing::TestWithParam<Bracketed> {};

TEST_P(Bracket, IsTheLargestSizeThatFitsAndTheLeastLargerOneThatMisses) {
    const auto [fit, over] = bench::bracket(GetParam().frames, budget);
    EXPECT_EQ(fit, GetParam().fit);
    EXPECT_EQ(over, GetParam().over);
}

INSTANTIATE_TEST_SUITE_P(
    , Bracket,
    ::testing::Values(
        Bracketed{
            "twoOverBudgetTheLeastNamed", {{1000, 15.0}, {1200, 19.0}, {1100, 17.0}}, 1000, 1100},
        Bracketed{
            "aNoisyMissBelowALargerFit", {{800, 17.0}, {1000, 16.0}, {1200, 18.0}}, 1000, 1200},
        Bracketed{"aFrameOfExactlyTheBudgetMisses", {{1000, 10.0}, {1100, budget}}, 1000, 1100},
        Bracketed{"everySizeFits", {{200, 2.0}, {2000, 16.0}}, 2000, 0},
        Bracketed{"noSizeFits", {{200, 17.0}, {400, 30.0}}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct Search {
    const char* name;
    std::function<double(int)> frameMs; // the made-up cost of a frame at N
    int largest;                        // the largest N whose frame fits; 0: none does
};

void PrintTo(const Search& c, std::ostream* out) {
    *out << c.name;
}

class LargestN : public ::testing::TestWithParam<Search> {};

// From the grid's frames, more sizes measured until a size that fits and one that misses are
// at most `step` apart; each grown from the largest that fits so far.
TEST_P(LargestN, IsAMeasuredSizeThatFitsWithinAStepOfOneThatMisses) {
    const Search& c = GetParam();
    bench::Frames frames;
    for (int size : grid) {
        frames[size] = c.frameMs(size);
    }
    std::vector<int> measured;
    const auto [fit, over] =
        bench::findLargest(frames, budget, step, [&](int size, int from) -> double {
            measured.push_back(size);
            EXPECT_FALSE(frames.count(size)) << size << " measured twice";
            const auto [fitSoFar, overSoFar] = bench::bracket(frames, budget);
            EXPECT_TRUE(overSoFar == 0 || overSoFar - fitSoFar > step)
                << size << " measured once " << fitSoFar << " and " << overSoFar
                << " were close enough";
            EXPECT_EQ(from, bench::bracket(frames, budget).first) << "grown for " << size;
            EXPECT_LT(from, size);
            return c.frameMs(size);
        });
    std::ostringstream seen;
    for (int size : measured) {
        seen << size << " ";
    }
    SCOPED_TRACE("measured beyond the grid: " + seen.str());
    if (c.largest == 0) {
        EXPECT_EQ(fit, 0);
        EXPECT_TRUE(measured.empty());
        return;
    }
    ASSERT_NE(over, 0) << "no size that misses was measured; the largest fit is " << fit;
    EXPECT_LE(over - fit, step);
    EXPECT_LE(fit, c.largest);
    EXPECT_GT(over, c.largest);
    EXPECT_LT(c.frameMs(fit), budget);
    EXPECT_GE(c.frameMs(over), budget);
    EXPECT_EQ(frames.count(fit) + frames.count(over), 2u);
}

// A frame of `msPerBody` a body; the largest N that fits is the one below budget / msPerBody.
std::function<double(int)> linear(double msPerBody) {
    return [msPerBody](int size) { return msPerBody * size; };
}
int largestFor(double msPerBody) {
    return static_cast<int>(std::ceil(budget / msPerBody)) - 1;
}

INSTANTIATE_TEST_SUITE_P(
    , LargestN,
    ::testing::Values(Search{"insideTheGrid", linear(0.0145), largestFor(0.0145)},
                      Search{"justPastTheGrid", linear(0.0081), largestFor(0.0081)},
                      Search{"farPastTheGrid", linear(0.0007), largestFor(0.0007)},
                      Search{"nothingFits", linear(0.1), 0},
                      // Bodies that cost more the more there are, as contacts grow.
                      Search{"superLinear",
                             [](int n) { return 1e-6 * double(n) * double(n) + 0.001 * n; },
                             [] {
                                 int n = 0;
                                 while (1e-6 * double(n + 1) * double(n + 1) + 0.001 * (n + 1) <
                                        budget) {
                                     ++n;
                                 }
                                 return n;
                             }()}),
    [](const auto& info) { return std::string(info.param.name); });

// While every size fits, each next size is twice the largest, up to the largest searched.
TEST(LargestNSearch, DoublesTheLargestSizeWhileEverySizeFitsUpToTheLargestSearched) {
    bench::Frames frames;
    for (int size : grid) {
        frames[size] = 1.0;
    }
    std::vector<int> measured;
    const auto [fit, over] = bench::findLargest(frames, budget, step, [&](int size, int) {
        measured.push_back(size);
        return 1.0;
    });
    EXPECT_EQ(measured, (std::vector<int>{4000, 8000, 16000, 32000, 64000, 128000}));
    EXPECT_EQ(fit, 128000);
    EXPECT_EQ(over, 0);
}

// A bracket exactly `step` wide is narrow enough.
TEST(LargestNSearch, EndsWhenTheBracketIsAStepWide) {
    bench::Frames frames = {{1000, 10.0}, {1050, 20.0}};
    EXPECT_EQ(bench::nextSize(frames, budget, step), 0);
    frames = {{1000, 10.0}, {1060, 20.0}};
    EXPECT_EQ(bench::nextSize(frames, budget, step), 1030);
}

// A size that could not be measured ends the search with what was measured.
TEST(LargestNSearch, StopsAtASizeThatCouldNotBeMeasured) {
    bench::Frames frames = {{1000, 10.0}, {2000, 12.0}};
    int calls = 0;
    const auto [fit, over] = bench::findLargest(frames, budget, step, [&](int, int) {
        ++calls;
        return -1.0;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(fit, 2000);
    EXPECT_EQ(over, 0);
}

} // namespace
