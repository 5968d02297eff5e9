// swarm-bench: the cost of one frame of the swarm, held against the engine's own floor.
//
//   Update/N     one update() of the real SwarmApp (engine step and force field), N bodies
//   RawEngine/N  the pair Update and RawEngine: the same scene on Box2D alone, the force
//                rules inline (the floor for Update), stepped frame by frame in turn with
//                the sketch; both timed in the main thread's CPU time (update_ms, raw_ms)
//                and their ratio taken in each repetition (counter ratio)
//   Start        update() over the first 60 frames after setup (200 bodies at one point)
//   Draw/N       one draw() of the sketch into a hidden window, ended with glFinish, and
//                the renderer's GL draw calls per frame (counter draw_calls)
//   DrawFloor/N  the pair Draw and DrawFloor: the same vertices in one vertex-array call per
//                primitive kind, drawn in a block of frames each, in turn with the sketch's
//                draw; both timed to glFinish (draw_ms, floor_ms, ratio) and in the main
//                thread's CPU time up to the last GL call (thread_ratio: the vertex work of
//                Mesa's software driver included, its rasteriser threads not)
// A pair's reported time is its floor's alone. The two of a pair share every condition of
// the machine: the same scene restored afresh for both in each repetition, turns that
// alternate which goes first, and one core (the idlest at the start) for the main thread.
// Targets at every N: Update/RawEngine <= 1.05 and Draw/DrawFloor <= 1.4.
//
// Every case starts from a scene grown once per run (scene.h). Times are per frame; each
// case runs in repetitions and the summary at the end gives medians, ratios and their
// spread. Once the grid of sizes is measured, the largest N whose frame (Update + Draw) fits
// in 16.7 ms is found by bisection between the grid's sizes, to within 50 bodies.
// --data=FILE also writes the medians as a table to plot.
// --save-scenes=FILE also writes the grown scenes for the web build's benchmark
// (web_update.cpp).
#include "draw_floor.h"
#include "scene.h"
#include "stage/app.h"
#include "stage/graphics.h"
#include "stage/log.h"

#include <GL/glew.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <map>
#include <memory>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The sizes at which the swarm is saved: the three of the ratios, and steps between them
// from which the bisection finds where a frame stops fitting in 16.7 ms. --sizes=a,b,...
// replaces them.
std::vector<int> sizes = {200, 400, 600, 800, 1000, 1200, 1400, 1700, 2000};
const std::vector<int> ratioSizes = {200, 1000, 2000};
constexpr double frameBudgetMs = 1000.0 / 60.0;
constexpr int bisectionStep = 50; // bodies: the bisection ends within this of the answer
constexpr int warmupFrames = 20;  // contacts and their warm starts come back after a restore
constexpr int startFrames = 60;
constexpr int identityFrames = 60;
// Frames in a block of the update pair's turns. One frame a turn keeps the ratio steadiest:
// with 5 or 20 (at 2,000 bodies a whole repetition) a busy moment of the machine falls on
// one side of the pair, and the ratio wandered by up to 0.2 across repetitions.
constexpr int updateBlock = 1;
// Targets at every N.
constexpr double updateTarget = 1.05;
constexpr double drawTarget = 1.4;

std::vector<bench::Snapshot> scenes;
std::vector<int> bisected; // the sizes the bisection measured, in its order

const bench::Snapshot& scene(int size) {
    for (const bench::Snapshot& s : scenes) {
        if (s.size == size) {
            return s;
        }
    }
    std::fprintf(stderr, "swarm-bench: no scene of %d bodies\n", size);
    std::exit(1);
}

/// The CPU time of the calling thread, in milliseconds.
double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// The core that the pairs' main thread runs on, or -1 when it could not be pinned, and
/// how it was chosen.
struct Core {
    int id = -1;
    std::string how;
};
Core pairCore;

/// Idle time of each CPU since boot, in the kernel's ticks (/proc/stat: idle and iowait).
std::map<int, unsigned long long> idleTicks() {
    std::map<int, unsigned long long> idle;
    std::ifstream stat("/proc/stat");
    std::string label;
    while (stat >> label) {
        unsigned long long v[5] = {};
        if (label.size() > 3 && label.compare(0, 3, "cpu") == 0 &&
            (stat >> v[0] >> v[1] >> v[2] >> v[3] >> v[4])) {
            idle[std::atoi(label.c_str() + 3)] = v[3] + v[4];
        }
        stat.ignore(1 << 12, '\n');
    }
    return idle;
}

/// Of the cores this process may run on, the one most idle over a quarter of a second.
Core idlestCore() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    Core core;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        core.how = std::string("not pinned: ") + std::strerror(errno);
        return core;
    }
    const int count = CPU_COUNT(&allowed);
    const auto before = idleTicks();
    if (count > 1) {
        usleep(250000);
    }
    const auto after = idleTicks();
    long long best = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) {
            continue;
        }
        const auto b = before.find(cpu), a = after.find(cpu);
        const long long idle = b != before.end() && a != after.end()
                                   ? static_cast<long long>(a->second - b->second)
                                   : 0;
        if (idle > best) {
            best = idle;
            core.id = cpu;
        }
    }
    core.how = count > 1 ? "the idlest of the " + std::to_string(count) +
                               " allowed over 0.25 s at the start"
                         : "the only one allowed";
    return core;
}

/// Pins the calling thread to the pairs' core while it lives, then gives back its mask.
/// The driver's rasteriser threads, started with the window, keep theirs.
class Pinned {
public:
    Pinned() {
        if (pairCore.id < 0 || sched_getaffinity(0, sizeof saved, &saved) != 0) {
            return;
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(pairCore.id, &one);
        pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~Pinned() {
        if (pinned) {
            sched_setaffinity(0, sizeof saved, &saved);
        }
    }
    Pinned(const Pinned&) = delete;
    Pinned& operator=(const Pinned&) = delete;

private:
    cpu_set_t saved{};
    bool pinned = false;
};

std::shared_ptr<SwarmApp> restore(benchmark::State* state, int size, int frames) {
    auto app = bench::restoreSketch(scene(size));
    if (!app) {
        if (state != nullptr) {
            state->SkipWithError("the restored sketch differs from the saved scene");
        }
        return nullptr;
    }
    for (int i = 0; i < frames; ++i) {
        app->update();
    }
    return app;
}

void finish(std::shared_ptr<SwarmApp>& app) {
    stage::finishApp();
    app.reset(); // while the context lives: the rectangles' meshes hold GL buffers
}

/// What the loop does before draw: clear to the background and the screen view; then wait,
/// so that the clear is not timed with the draw.
void beginFrame() {
    stage::background(stage::getBackgroundColor());
    stage::setupScreen();
    glFinish();
}

/// One timed turn of a case: `work`, then `wait` for its end (glFinish for the draws). Gives
/// the wall seconds of both and adds the main thread's CPU milliseconds of `work` to `thread`.
template <class Work, class Wait> double timed(double& thread, Work&& work, Wait&& wait) {
    const double thread0 = threadMs();
    const auto start = Clock::now();
    work();
    thread += threadMs() - thread0;
    wait();
    return since(start);
}

double updateOnce(SwarmApp& app, double& thread) {
    return timed(
        thread, [&] { app.update(); }, [] {});
}

double rawOnce(bench::RawScene& raw, double& thread) {
    return timed(
        thread, [&] { raw.step(); }, [] {});
}

double drawOnce(SwarmApp& app, double& thread) {
    beginFrame();
    return timed(
        thread,
        [&] {
            app.draw();
            stage::flushDrawing(); // as the loop does at the end of the frame
        },
        [] { glFinish(); });
}

double floorOnce(bench::DrawFloor& floor, double& thread) {
    beginFrame();
    // Outside the timing: the scope's own GL state changes are not the floor's cost.
    const bench::DrawFloor::Scope scope;
    return timed(
        thread, [&] { floor.draw(); }, [] { glFinish(); });
}

void updateCase(benchmark::State& state, int size) {
    auto app = restore(&state, size, warmupFrames);
    if (!app) {
        return;
    }
    double thread = 0;
    for (auto _ : state) {
        state.SetIterationTime(updateOnce(*app, thread));
    }
    finish(app);
}

/// A pair's repetitions take turns at going first, from making the scene to each frame.
bool sketchFirst(int size) {
    static std::map<int, int> repetitions;
    return repetitions[size]++ % 2 == 0;
}

// The pair's steps take turns in blocks of updateBlock frames, the next block starting with
// the other; both step through the same poses, the raw engine following the sketch bit for
// bit.
void updatePairCase(benchmark::State& state, int size) {
    const Pinned pinned;
    const bool first = sketchFirst(size);
    // Both from the same saved copy, and into a heap with nothing of the last repetition.
    malloc_trim(0);
    std::unique_ptr<bench::RawScene> raw;
    if (!first) {
        raw = std::make_unique<bench::RawScene>(scene(size));
    }
    auto app = restore(&state, size, 0);
    if (!app) {
        return;
    }
    if (first) {
        raw = std::make_unique<bench::RawScene>(scene(size));
    }
    for (int i = 0; i < warmupFrames; ++i) {
        app->update();
        raw->step();
    }
    const auto frames = static_cast<int>(state.max_iterations);
    double sketchMs = 0, rawMs = 0;
    std::vector<double> rawTimes;
    bool sketchNow = first;
    for (int done = 0; done < frames; done += updateBlock) {
        const int block = std::min(updateBlock, frames - done);
        for (int turn = 0; turn < 2; ++turn, sketchNow = !sketchNow) {
            for (int i = 0; i < block; ++i) {
                if (sketchNow) {
                    updateOnce(*app, sketchMs);
                } else {
                    rawTimes.push_back(rawOnce(*raw, rawMs));
                }
            }
        }
        sketchNow = !sketchNow;
    }
    auto next = rawTimes.begin();
    for (auto _ : state) {
        state.SetIterationTime(*next++);
    }
    state.counters["update_ms"] = sketchMs / frames;
    state.counters["raw_ms"] = rawMs / frames;
    state.counters["ratio"] = sketchMs / rawMs;
    finish(app);
}

void startCase(benchmark::State& state) {
    auto app = bench::startSketch();
    double worst = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        app->update();
        const double t = since(start);
        worst = std::max(worst, t);
        state.SetIterationTime(t);
    }
    state.counters["worst_ms"] = worst * 1e3;
    finish(app);
}

void drawCase(benchmark::State& state, int size) {
    auto app = restore(&state, size, 2);
    if (!app) {
        return;
    }
    std::uint64_t calls = 0;
    double thread = 0;
    for (auto _ : state) {
        const std::uint64_t before = stage::getDrawCallCount();
        state.SetIterationTime(drawOnce(*app, thread));
        calls += stage::getDrawCallCount() - before;
    }
    state.counters["thread_ms"] = thread / state.iterations();
    state.counters["draw_calls"] = static_cast<double>(calls) / state.iterations();
    finish(app);
}

// The draws take their turns in blocks of frames, each after one untimed frame: switching
// between stage's program and the floor's fixed-function state every frame would time the
// driver's revalidation of it inside both draws.
void drawPairCase(benchmark::State& state, int size) {
    const Pinned pinned;
    const bool first = sketchFirst(-size);
    auto app = restore(&state, size, 2);
    if (!app) {
        return;
    }
    bench::DrawFloor floor(*app);
    const auto frames = static_cast<int>(state.max_iterations);
    double sketchWall = 0, floorWall = 0, sketchThread = 0, floorThread = 0, unused = 0;
    std::vector<double> floorTimes;
    for (int turn = 0; turn < 2; ++turn) {
        if ((turn == 0) == first) {
            drawOnce(*app, unused);
            for (int i = 0; i < frames; ++i) {
                sketchWall += drawOnce(*app, sketchThread);
            }
        } else {
            floorOnce(floor, unused);
            for (int i = 0; i < frames; ++i) {
                floorTimes.push_back(floorOnce(floor, floorThread));
                floorWall += floorTimes.back();
            }
        }
    }
    auto next = floorTimes.begin();
    for (auto _ : state) {
        state.SetIterationTime(*next++);
    }
    state.counters["draw_ms"] = sketchWall * 1e3 / frames;
    state.counters["floor_ms"] = floorWall * 1e3 / frames;
    state.counters["ratio"] = sketchWall / floorWall;
    state.counters["thread_ratio"] = sketchThread / floorThread;
    finish(app);
}

// Memory: three sketches alive side by side in this process, which has never held a swarm
// before (the scenes were grown in a child), each stepped and drawn so that its contacts and
// GPU buffers exist. The first absorbs one-time costs; the per-body figure is
// what the largest sketch (2,000 bodies) takes beyond the second smallest (200), divided by
// the bodies it has more.
struct Memory {
    double residentPerBody = 0.0;
    double heapPerBody = 0.0;
    double heapBeforeDrawingPerBody = 0.0; // the engine's, the bridge's and the sketch's
};

double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    double total = 0.0, resident = 0.0;
    statm >> total >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

double heapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

Memory measureMemory() {
    std::vector<std::shared_ptr<SwarmApp>> apps;
    std::vector<double> resident, heap, undrawn;
    for (int size : {sizes.front(), sizes.front(), sizes.back()}) {
        apps.push_back(restore(nullptr, size, warmupFrames));
        undrawn.push_back(heapBytes());
        // The first frame also uploads the rectangles' meshes, for which the driver takes
        // storage of its own for a while; by the fourth frame it holds steady.
        for (int frame = 0; frame < 4; ++frame) {
            beginFrame();
            apps.back()->draw();
            stage::flushDrawing();
            glFinish();
        }
        // Freed memory that the allocator keeps (that first frame's) is not the sketch's.
        malloc_trim(0);
        resident.push_back(residentBytes());
        heap.push_back(heapBytes());
    }
    stage::finishApp();
    apps.clear();
    const double extra = sizes.back() - sizes.front();
    Memory m;
    m.residentPerBody = ((resident[2] - resident[1]) - (resident[1] - resident[0])) / extra;
    m.heapPerBody = ((heap[2] - heap[1]) - (heap[1] - heap[0])) / extra;
    // Each sketch's own growth before it was first drawn.
    m.heapBeforeDrawingPerBody = ((undrawn[2] - heap[1]) - (undrawn[1] - heap[0])) / extra;
    return m;
}

/// Whether the raw scene really is the sketch's scene: both stepped from the same restore
/// must end in the same poses, bit for bit.
bool rawMatchesSketch(int size) {
    auto app = restore(nullptr, size, 0);
    if (!app) {
        return false;
    }
    bench::RawScene raw(scene(size));
    for (int i = 0; i < identityFrames; ++i) {
        app->update();
        raw.step();
    }
    const bool same = raw.samePoses(*app);
    finish(app);
    return same;
}

struct Result {
    double ms = 0.0;
    std::map<std::string, double> counters;
    // Each counter's lowest and highest value over the repetitions, where they were kept.
    std::map<std::string, double> lowest, highest;
};

/// One console line per case, its median (or its single run without repetitions), kept for
/// the summary too, with the extremes of the pairs' counters.
class Summary : public benchmark::ConsoleReporter {
public:
    Summary() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    // The machine's description once, though the bisection runs cases again.
    bool ReportContext(const Context& context) override {
        return std::exchange(contextShown, true) || ConsoleReporter::ReportContext(context);
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            const bool median = aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (run.error_occurred) {
                shown.push_back(run);
                continue;
            }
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
            r.ms =
                run.GetAdjustedRealTime() * 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            for (const auto& c : run.counters) {
                r.counters[c.first] = c.second.value;
            }
            shown.push_back(run);
        }
        ConsoleReporter::ReportRuns(shown);
    }

    const Result* find(const std::string& name) const {
        const auto it = results.find(name);
        return it == results.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Result> results;
    bool contextShown = false;
};

std::string name(const char* kind, int size) {
    return std::string(kind) + "/" + std::to_string(size);
}

/// A counter's median, or a negative number when it was not measured.
double counter(const Result* r, const char* which) {
    if (r == nullptr) {
        return -1.0;
    }
    const auto it = r->counters.find(which);
    return it == r->counters.end() ? -1.0 : it->second;
}

/// Update plus Draw at N, or a negative number when either did not run there.
double frameMs(const Summary& summary, int size) {
    const Result* u = summary.find(name("Update", size));
    const Result* d = summary.find(name("Draw", size));
    return u && d ? u->ms + d->ms : -1.0;
}

bool fits(const Summary& summary, int size) {
    const double frame = frameMs(summary, size);
    return frame >= 0.0 && frame < frameBudgetMs;
}

/// Every N whose frame was measured, the grid's and the bisection's, ascending.
std::vector<int> framedSizes(const Summary& summary) {
    std::vector<int> all = sizes;
    all.insert(all.end(), bisected.begin(), bisected.end());
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    all.erase(std::remove_if(all.begin(), all.end(),
                             [&](int size) { return frameMs(summary, size) < 0.0; }),
              all.end());
    return all;
}

/// The largest N of the grid whose frame fits the budget, 0 when none does.
int largestGridFit(const Summary& summary) {
    int largest = 0;
    for (int size : sizes) {
        if (fits(summary, size)) {
            largest = size;
        }
    }
    return largest;
}

/// The bracket the bisection narrows: the largest N that fits and the least larger N
/// measured that does not (0 when there is none), over the grid and the bisection's sizes.
std::pair<int, int> bracket(const Summary& summary) {
    int fit = largestGridFit(summary);
    if (fit == 0) {
        return {0, 0};
    }
    for (int size : bisected) {
        if (size > fit && fits(summary, size)) {
            fit = size;
        }
    }
    int over = 0;
    for (int size : framedSizes(summary)) {
        if (size > fit && !fits(summary, size)) {
            over = size;
            break;
        }
    }
    return {fit, over};
}

using Case = void (*)(benchmark::State&, int);

// The spread of a pair's ratio over its repetitions.
double lowest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}
double highest(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

void add(const std::string& caseName, std::function<void(benchmark::State&)> fn, int frames,
         bool extremes = false) {
    auto* b = benchmark::RegisterBenchmark(caseName.c_str(), std::move(fn))
                  ->UseManualTime()
                  ->Iterations(frames)
                  ->Unit(benchmark::kMillisecond);
    if (extremes) {
        b->ComputeStatistics("min", lowest)->ComputeStatistics("max", highest);
    }
}

/// A repetition runs for about `bodyFrames` / N frames (at least 20), so that small scenes
/// are not timed over a moment too short to even out the machine's other work.
int framesAt(int size, int bodyFrames) {
    return std::max(20, bodyFrames / size);
}
constexpr int updateBodyFrames = 30000;
constexpr int drawBodyFrames = 50000;

/// A case at every size, and its pair at the sizes of the ratios.
void addWithPair(const char* kind, Case measured, const char* pairKind, Case pair, int bodyFrames) {
    for (int size : sizes) {
        const int frames = framesAt(size, bodyFrames);
        add(
            name(kind, size), [=](benchmark::State& s) { measured(s, size); }, frames);
        if (std::find(ratioSizes.begin(), ratioSizes.end(), size) != ratioSizes.end()) {
            add(
                name(pairKind, size), [=](benchmark::State& s) { pair(s, size); }, frames, true);
        }
    }
}

void registerCases() {
    addWithPair("Update", updateCase, "RawEngine", updatePairCase, updateBodyFrames);
    add("Start", startCase, startFrames);
    addWithPair("Draw", drawCase, "DrawFloor", drawPairCase, drawBodyFrames);
}

/// The frame's two cases at one more size, its scene grown from the largest that fits.
bool measureFrameAt(int size, int from, Summary& summary) {
    std::fprintf(stderr, "swarm-bench: bisection, growing the swarm from %d to %d bodies...\n",
                 from, size);
    bench::Snapshot grown;
    if (!bench::growFrom(scene(from), size, grown)) {
        std::fprintf(stderr, "swarm-bench: the scene of %d bodies did not restore\n", from);
        return false;
    }
    scenes.push_back(std::move(grown));
    benchmark::ClearRegisteredBenchmarks();
    add(
        name("Update", size), [=](benchmark::State& s) { updateCase(s, size); },
        framesAt(size, updateBodyFrames));
    add(
        name("Draw", size), [=](benchmark::State& s) { drawCase(s, size); },
        framesAt(size, drawBodyFrames));
    benchmark::RunSpecifiedBenchmarks(&summary);
    bisected.push_back(size);
    return frameMs(summary, size) >= 0.0;
}

/// Narrows the grid's step where the frame stops fitting down to `bisectionStep` bodies.
void bisect(Summary& summary) {
    for (;;) {
        const auto [fit, over] = bracket(summary);
        if (fit == 0 || over == 0 || over - fit <= bisectionStep) {
            return;
        }
        const int middle = (fit + over) / 20 * 10; // tens of bodies, enough to within 50
        if (!measureFrameAt(middle, fit, summary)) {
            return;
        }
    }
}

/// The medians as a table for plotting (scripts/bench.sh charts it): a row per N, the
/// bisection's among the grid's, "-" where a case did not run, and a comment line of
/// variables for the plot (the budget, the largest N that fits it, at how many N a whole
/// frame was measured). A pair's floor has its own time, as measured beside the sketch.
bool writeData(const std::string& path, const Summary& summary) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        std::fprintf(stderr, "swarm-bench: cannot write %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    std::fprintf(file, "# swarm-bench medians, milliseconds per frame; \"-\": not run at that N\n");
    const std::vector<int> framed = framedSizes(summary);
    std::vector<int> rows = sizes;
    rows.insert(rows.end(), bisected.begin(), bisected.end());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::fprintf(file, "# plot: budget=%.3f; largest=%d; framed=%d\n", frameBudgetMs,
                 bracket(summary).first, static_cast<int>(framed.size()));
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
    const bool written = std::ferror(file) == 0;
    return std::fclose(file) == 0 && written;
}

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
    if (lo != r->lowest.end() && hi != r->highest.end()) {
        q.low = lo->second;
        q.high = hi->second;
    }
    return q;
}

void printRatio(const Ratio& q) {
    if (q.median < 0.0) {
        std::printf(" %7s %13s", "-", "");
    } else if (q.low < 0.0) {
        std::printf(" %7.3f %13s", q.median, "");
    } else {
        std::printf(" %7.3f [%5.3f-%5.3f]", q.median, q.low, q.high);
    }
}

void printSummary(const Summary& summary, const Memory& memory,
                  const std::map<int, bool>& identical) {
    std::printf("\nThe pairs, medians over the repetitions; each ratio's lowest and highest "
                "repetition in brackets\n");
    if (pairCore.id >= 0) {
        std::printf("(the main thread pinned to core %d, %s)\n", pairCore.id, pairCore.how.c_str());
    } else {
        std::printf("(%s)\n", pairCore.how.c_str());
    }
    std::printf("Update and RawEngine: the main thread's CPU ms per frame; Draw and DrawFloor: "
                "ms per frame to glFinish\n\n");
    std::printf("%-6s %8s %10s %7s %13s %8s %10s %7s %13s %13s\n", "N", "Update", "RawEngine",
                "ratio", "spread", "Draw", "DrawFloor", "ratio", "spread", "thread ratio");
    bool updateMet = true, drawMet = true, anyUpdate = false, anyDraw = false;
    for (int size : ratioSizes) {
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

    std::printf("\nFrame = Update + Draw (budget %.1f ms); * a size of the bisection\n\n",
                frameBudgetMs);
    std::printf("%-7s %10s %10s %10s %11s %11s\n", "N", "Update", "Draw", "frame", "Draw share",
                "draw calls");
    for (int size : framedSizes(summary)) {
        const Result* u = summary.find(name("Update", size));
        const Result* d = summary.find(name("Draw", size));
        const double frame = u->ms + d->ms;
        const bool extra = std::find(sizes.begin(), sizes.end(), size) == sizes.end();
        std::printf("%-7s %10.3f %10.3f %10.3f %10.1f%% %11.0f\n",
                    (std::to_string(size) + (extra ? "*" : "")).c_str(), u->ms, d->ms, frame,
                    100.0 * d->ms / frame, std::max(0.0, counter(d, "draw_calls")));
    }
    const auto [fit, over] = bracket(summary);
    if (fit == 0) {
        if (!framedSizes(summary).empty()) {
            std::printf("no N measured fits the budget\n");
        }
    } else if (over == 0) {
        std::printf("every N measured fits the budget, up to %d: a larger grid (--sizes) finds "
                    "where it ends\n",
                    fit);
    } else {
        std::printf("largest N that fits the budget: %d (%.1f ms a frame); %d takes %.1f ms", fit,
                    frameMs(summary, fit), over, frameMs(summary, over));
        if (over - fit > bisectionStep) {
            std::printf(" (not narrowed to %d bodies: a case did not run)", bisectionStep);
        }
        std::printf("\n");
    }

    std::printf("\nMemory at N = %d beyond N = %d, per body: %.0f bytes resident, %.0f bytes "
                "of heap,\nof which %.0f before the first draw (engine, bridge and sketch) and "
                "the rest the GL driver's\n",
                sizes.back(), sizes.front(), memory.residentPerBody, memory.heapPerBody,
                memory.heapBeforeDrawingPerBody);
}

/// Takes the last `flag` (such as "--sizes=") out of the arguments and gives its value;
/// false when it is not there.
bool takeFlag(std::vector<char*>& args, const std::string& flag, std::string& value) {
    bool found = false;
    for (auto it = args.begin(); it != args.end();) {
        const std::string arg = *it;
        if (arg.compare(0, flag.size(), flag) == 0) {
            value = arg.substr(flag.size());
            found = true;
            it = args.erase(it);
        } else {
            ++it;
        }
    }
    return found;
}

/// Takes --save-scenes=FILE out of the arguments: where the grown scenes are saved, if anywhere.
std::string takeScenesPath(std::vector<char*>& args) {
    std::string path;
    takeFlag(args, "--save-scenes=", path);
    return path;
}

/// Takes --sizes=a,b,... out of the arguments: ascending, the first at least 200.
bool takeSizes(std::vector<char*>& args) {
    std::string list;
    if (!takeFlag(args, "--sizes=", list)) {
        return true;
    }
    std::vector<int> parsed;
    std::size_t at = 0;
    while (at < list.size()) {
        std::size_t end = list.find(',', at);
        end = end == std::string::npos ? list.size() : end;
        parsed.push_back(std::atoi(list.substr(at, end - at).c_str()));
        at = end + 1;
    }
    if (parsed.empty() || parsed.front() < 200 || !std::is_sorted(parsed.begin(), parsed.end())) {
        std::fprintf(stderr, "swarm-bench: --sizes wants ascending sizes from 200 up\n");
        return false;
    }
    sizes = parsed;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Medians of repetitions, interleaved so that a slow moment of the machine does not fall
    // on one case only; later arguments override these.
    std::vector<char*> args(argv, argv + argc);
    std::string dataPath;
    const bool writesData = takeFlag(args, "--data=", dataPath);
    if (!takeSizes(args)) {
        return 1;
    }
    const std::string scenesPath = takeScenesPath(args);
    std::string repetitions = "--benchmark_repetitions=9";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, {repetitions.data(), aggregates.data(), interleave.data()});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }

    stage::setLogSink([](stage::LogLevel level, const std::string&, const std::string& message) {
        if (level >= stage::LogLevel::Warning) {
            std::fprintf(stderr, "%s\n", message.c_str());
        }
    });

    std::string error;
    std::fprintf(stderr, "swarm-bench: growing the swarm to %d bodies...\n", sizes.back());
    if (!bench::growScenes(sizes, scenes, error)) {
        std::fprintf(stderr, "swarm-bench: %s\n", error.c_str());
        return 1;
    }
    if (!scenesPath.empty() && !bench::saveScenes(scenesPath, scenes, error)) {
        std::fprintf(stderr, "swarm-bench: %s\n", error.c_str());
        return 1;
    }
    stage::WindowSettings settings;
    settings.visible = false;
    settings.verticalSync = false;
    if (!stage::createWindow(settings, &error)) {
        std::fprintf(stderr, "swarm-bench: %s\n", error.c_str());
        return 1;
    }

    const Memory memory = measureMemory();
    std::map<int, bool> identical;
    for (int size : ratioSizes) {
        if (std::find(sizes.begin(), sizes.end(), size) != sizes.end()) {
            identical[size] = rawMatchesSketch(size);
        }
    }

    pairCore = idlestCore();
    registerCases();
    Summary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    bisect(summary);
    printSummary(summary, memory, identical);
    const bool dataWritten = !writesData || writeData(dataPath, summary);

    stage::destroyWindow();
    benchmark::Shutdown();
    return dataWritten ? 0 : 1;
}
