/*
 * Collects the benchmark library's runs into one result per name, then turns these into a data
 * file and a printed summary. Summary::ReportRuns fills the map as runs finish, so the tables must
 * be written after the benchmarks have run. Both outputs look results up by the key that name()
 * builds and derive a frame's time as Update plus Draw. A negative number stands for "not
 * measured" throughout, and becomes a dash, a blank or a skipped row.
 */
#include "report.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace bench {

namespace {

// The list must not be empty, as the iterator found is dereferenced unchecked.
double lowest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

double highest(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

} // namespace

// The library applies these statistics to the counters as well as the times, which gives each
// ratio its spread. ReportRuns recognises the aggregates by the names "min" and "max", so the two
// places must agree.
benchmark::internal::Benchmark* withSpread(benchmark::internal::Benchmark* b) {
    return b->ComputeStatistics("min", lowest)->ComputeStatistics("max", highest);
}

Summary::Summary() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

// Stores what the tables need and passes on to the console just the medians, unrepeated runs and
// errors. The other repetitions and aggregates are left out of the console's output.
void Summary::ReportRuns(const std::vector<Run>& runs) {
    std::vector<Run> shown;
    for (const Run& run : runs) {
        const bool aggregate = run.run_type == Run::RT_Aggregate;
        const bool median = aggregate && run.aggregate_name == "median";
        // Without repetitions there is no median aggregate, so the run itself stands in for it.
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        // Handled before the map is touched, so that a failed run is shown but adds no result of
        // its own.
        if (run.error_occurred) {
            shown.push_back(run);
            continue;
        }
        // The key is the function name without suffixes such as the repetition count, so it must
        // already hold the size, as in "Draw/200", for name() to match it.
        Result& r = results[run.run_name.function_name];
        if (aggregate && (run.aggregate_name == "min" || run.aggregate_name == "max")) {
            auto& extreme = run.aggregate_name == "min" ? r.lowest : r.highest;
            for (const auto& c : run.counters) {
                extreme[c.first] = c.second.value;
            }
        }
        if (!(median || single)) {
            continue;
        }
        // The adjusted time is in the run's own unit and the multiplier is that unit's count per
        // second: 2500 microseconds give 2500 * 1e3 / 1e6 = 2.5 ms.
        r.ms = run.GetAdjustedRealTime() * 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        for (const auto& c : run.counters) {
            r.counters[c.first] = c.second.value;
        }
        shown.push_back(run);
    }
    ConsoleReporter::ReportRuns(shown);
}

const Result* Summary::find(const std::string& name) const {
    const auto it = results.find(name);
    return it == results.end() ? nullptr : &it->second;
}

std::string name(const char* kind, int size) {
    return std::string(kind) + "/" + std::to_string(size);
}

// Adds two medians that were measured separately: an Update of 6 ms and a Draw of 4 ms make a
// frame of 10 ms. With either one missing there is no frame time, and the result is -1.
double frameMs(const Summary& summary, int size) {
    const Result* u = summary.find(name("Update", size));
    const Result* d = summary.find(name("Draw", size));
    return u && d ? u->ms + d->ms : -1.0;
}

namespace {

/// A counter's median, or a negative number when it was not measured.
double counter(const Result* r, const char* which) {
    if (r == nullptr) {
        return -1.0;
    }
    const auto it = r->counters.find(which);
    return it == r->counters.end() ? -1.0 : it->second;
}

/// Every N whose frame was measured, the grid's and the bisection's, ascending.
std::vector<int> framedSizes(const Summary& summary, const Grid& grid) {
    std::vector<int> all;
    for (const auto& framed : framesOf(summary, grid)) {
        all.push_back(framed.first);
    }
    return all;
}

} // namespace

// Sizes lacking an Update or a Draw are left out, so a size found here has both results;
// printSummary relies on this. A size in both lists gets one entry.
Frames framesOf(const Summary& summary, const Grid& grid) {
    Frames frames;
    for (const std::vector<int>* sizes : {&grid.sizes, &grid.bisected}) {
        for (int size : *sizes) {
            const double ms = frameMs(summary, size);
            if (ms >= 0.0) {
                frames[size] = ms;
            }
        }
    }
    return frames;
}

// The callers read the pair as the largest size within the budget and a larger one over it, with 0
// where there is none.
std::pair<int, int> bracket(const Summary& summary, const Grid& grid) {
    return bracket(framesOf(summary, grid), frameBudgetMs);
}

/// The medians as a table for plotting (scripts/bench.sh charts it): a row per N, the
/// bisection's among the grid's, "-" where a case did not run, and a comment line of
/// variables for the plot (the budget, the largest N that fits it, at how many N a whole
/// frame was measured). A pair's floor has its own time, as measured beside the sketch.
bool writeData(const std::string& path, const Summary& summary, const Grid& grid) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        std::fprintf(stderr, "swarm-bench: cannot write %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    std::fprintf(file, "# swarm-bench medians, milliseconds per frame; \"-\": not run at that N\n");
    const std::vector<int> framed = framedSizes(summary, grid);
    std::vector<int> rows = grid.sizes;
    rows.insert(rows.end(), grid.bisected.begin(), grid.bisected.end());
    // Sorting has to come first, because unique drops adjacent duplicates only: 200, 400, 800 with
    // 600, 400 added becomes 200, 400, 600, 800.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::fprintf(file, "# plot: budget=%.3f; largest=%d; framed=%d\n", frameBudgetMs,
                 bracket(summary, grid).first, static_cast<int>(framed.size()));
    std::fprintf(file, "# N Update RawEngine Draw DrawFloor Frame\n");
    const auto cell = [file](double ms) {
        if (ms >= 0.0) {
            std::fprintf(file, " %.4f", ms);
        } else {
            std::fprintf(file, " -");
        }
    };
    for (int size : rows) {
        std::fprintf(file, "%d", size);
        for (const char* kind : {"Update", "RawEngine", "Draw", "DrawFloor"}) {
            const Result* r = summary.find(name(kind, size));
            cell(r ? r->ms : -1.0);
        }
        cell(frameMs(summary, size));
        std::fprintf(file, "\n");
    }
    // The error flag must be read before fclose ends the stream. Closing comes first in the return
    // expression so that it happens even after a failed write, and it can itself fail when the
    // last buffered data is flushed.
    const bool written = std::ferror(file) == 0;
    return std::fclose(file) == 0 && written;
}

namespace {

/// A pair's ratio: its median, and its lowest and highest over the repetitions.
struct Ratio {
    double median = -1.0, low = -1.0, high = -1.0;
};

Ratio ratioOf(const Result* r, const char* which = "ratio") {
    Ratio q;
    if (r == nullptr) {
        return q;
    }
    q.median = counter(r, which);
    const auto lo = r->lowest.find(which), hi = r->highest.find(which);
    // The spread is taken whole or not at all; without repetitions both ends stay at -1 and
    // printRatio leaves the brackets out.
    if (lo != r->lowest.end() && hi != r->highest.end()) {
        q.low = lo->second;
        q.high = hi->second;
    }
    return q;
}

// Each form fills the same width, so the columns stay aligned: "[0.950-1.050]" is 13 characters,
// like the blank field. A ratio of 10 or more would widen it.
void printRatio(const Ratio& q) {
    if (q.median < 0.0) {
        std::printf(" %7s %13s", "-", "");
    } else if (q.low < 0.0) {
        std::printf(" %7.3f %13s", q.median, "");
    } else {
        std::printf(" %7.3f [%5.3f-%5.3f]", q.median, q.low, q.high);
    }
}

} // namespace

void printSummary(const Summary& summary, const Grid& grid, const Memory& memory,
                  const std::map<int, bool>& identical, const Core& core) {
    std::printf("\nThe pairs, medians over the repetitions; each ratio's lowest and highest "
                "repetition in brackets\n");
    if (core.id >= 0) {
        std::printf("(the main thread pinned to core %d, %s)\n", core.id, core.how.c_str());
    } else {
        std::printf("(%s)\n", core.how.c_str());
    }
    std::printf("Update and RawEngine: the main thread's CPU ms per frame; Draw and DrawFloor: "
                "ms per frame to glFinish\n\n");
    std::printf("%-6s %8s %10s %7s %13s %8s %10s %7s %13s %13s\n", "N", "Update", "RawEngine",
                "ratio", "spread", "Draw", "DrawFloor", "ratio", "spread", "thread ratio");
    // The targets count as met until one size misses; the other two flags tell "met" from "not
    // run" when no pair was measured.
    bool updateMet = true, drawMet = true, anyUpdate = false, anyDraw = false;
    for (int size : grid.ratioSizes) {
        // A pair's result is stored under its second case and carries both sides' times as
        // counters. The Update and Draw columns here therefore come from the paired runs, not from
        // the separate Update/N and Draw/N results used for the frame table.
        const Result* u = summary.find(name("RawEngine", size));
        const Result* d = summary.find(name("DrawFloor", size));
        if (!u && !d) {
            continue;
        }
        std::printf("%-6d", size);
        const Ratio ur = ratioOf(u), dr = ratioOf(d), dt = ratioOf(d, "thread_ratio");
        if (u) {
            std::printf(" %8.3f %10.3f", counter(u, "update_ms"), counter(u, "raw_ms"));
            updateMet = updateMet && ur.median <= updateTarget;
            anyUpdate = true;
        } else {
            std::printf(" %8s %10s", "-", "-");
        }
        printRatio(ur);
        if (d) {
            std::printf(" %8.3f %10.3f", counter(d, "draw_ms"), counter(d, "floor_ms"));
            drawMet = drawMet && dr.median <= drawTarget;
            anyDraw = true;
        } else {
            std::printf(" %8s %10s", "-", "-");
        }
        printRatio(dr);
        // The padding is printed even without a thread ratio; with the number it fills the 14
        // characters of the heading's last column.
        std::printf(" %7s", "");
        if (dt.median >= 0.0) {
            std::printf("%6.2f", dt.median);
        }
        std::printf("\n");
    }
    std::printf("targets at every N: Update/RawEngine <= %.2f (%s), Draw/DrawFloor <= %.1f "
                "(%s)\n",
                updateTarget,
                !anyUpdate  ? "not run"
                : updateMet ? "met"
                            : "NOT met",
                drawTarget,
                !anyDraw  ? "not run"
                : drawMet ? "met"
                          : "NOT met");
    for (const auto& [size, same] : identical) {
        std::printf("raw engine follows the sketch bit for bit over %d frames at N = %d: %s\n",
                    identityFrames, size, same ? "yes" : "NO");
    }

    if (const Result* s = summary.find("Start")) {
        const auto worst = s->counters.find("worst_ms");
        std::printf("\nStart (first %d frames after setup): mean %.3f ms, worst frame %.3f ms\n",
                    startFrames, s->ms, worst == s->counters.end() ? 0.0 : worst->second);
    }

    std::printf(
        "\nFrame = Update + Draw (budget %.1f ms); * a size the search added to the grid\n\n",
        frameBudgetMs);
    std::printf("%-7s %10s %10s %10s %11s %11s\n", "N", "Update", "Draw", "frame", "Draw share",
                "draw calls");
    for (int size : framedSizes(summary, grid)) {
        const Result* u = summary.find(name("Update", size));
        const Result* d = summary.find(name("Draw", size));
        // Both pointers are non-null here, since framedSizes lists only sizes with both results.
        const double frame = u->ms + d->ms;
        const bool extra =
            std::find(grid.sizes.begin(), grid.sizes.end(), size) == grid.sizes.end();
        // A missing draw_calls counter comes back as -1 and is shown as 0. The share is Draw's
        // part of the frame: 4 ms out of 10 gives 40%.
        std::printf("%-7s %10.3f %10.3f %10.3f %10.1f%% %11.0f\n",
                    (std::to_string(size) + (extra ? "*" : "")).c_str(), u->ms, d->ms, frame,
                    100.0 * d->ms / frame, std::max(0.0, counter(d, "draw_calls")));
    }
    const auto [fit, over] = bracket(summary, grid);
    // A fit of 0 means that no size was within the budget, or that no frame was measured at all;
    // the second case prints nothing.
    if (fit == 0) {
        if (!framedSizes(summary, grid).empty()) {
            std::printf("no N measured fits the budget\n");
        }
    } else if (over == 0) {
        std::printf("every N measured fits the budget, up to %d: no larger size was measured\n",
                    fit);
    } else {
        std::printf("largest N that fits the budget: %d (%.1f ms a frame); %d takes %.1f ms", fit,
                    frameMs(summary, fit), over, frameMs(summary, over));
        // A gap wider than the step shows that the search ended before closing in, so the size
        // printed is a lower bound on what fits.
        if (over - fit > bisectionStep) {
            std::printf(" (not narrowed to %d bodies: a case did not run)", bisectionStep);
        }
        std::printf("\n");
    }

    // Needs at least one size in the grid, as front and back are undefined on an empty vector.
    std::printf("\nMemory at N = %d beyond N = %d, per body: %.0f bytes resident, %.0f bytes "
                "of heap,\nof which %.0f before the first draw (engine, bridge and sketch) and "
                "the rest the GL driver's\n",
                grid.sizes.back(), grid.sizes.front(), memory.residentPerBody, memory.heapPerBody,
                memory.heapBeforeDrawingPerBody);
}

} // namespace bench
