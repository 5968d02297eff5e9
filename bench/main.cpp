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
// in 16.7 ms is found by measuring more sizes (largest_n.h): twice the largest while every
// size fits, then bisection where the frame stops fitting, to within 50 bodies.
// --data=FILE also writes the medians as a table to plot.
// --save-scenes=FILE also writes the grown scenes for the web build's benchmark
// (web_update.cpp).
#include "draw_floor.h"
#include "pinning.h"
#include "report.h"
#include "scene.h"
#include "stage/app.h"
#include "stage/graphics.h"
#include "stage/log.h"
#include "turns.h"

#include <GL/glew.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using bench::bisectionStep;
using bench::frameMs;
using bench::identityFrames;
using bench::Memory;
using bench::name;
using bench::startFrames;
using bench::Summary;
using Clock = std::chrono::steady_clock;

// The sizes at which the swarm is saved: the three of the ratios, and steps between them
// from which the bisection finds where a frame stops fitting in 16.7 ms. --sizes=a,b,...
// replaces them.
std::vector<int> sizes = {200, 400, 600, 800, 1000, 1200, 1400, 1700, 2000};
const std::vector<int> ratioSizes = {200, 1000, 2000};
constexpr int warmupFrames = 20; // contacts and their warm starts come back after a restore
// Frames in a turn of a pair. One frame a turn keeps Update/RawEngine steadiest: with 5 or
// 20 (at 2,000 bodies a whole repetition) a busy moment of the machine falls on one side of
// the pair, and the ratio wandered by up to 0.2 across repetitions. The draws switch less
// often: switching between stage's program and the floor's fixed-function state every frame
// would time the driver's revalidation of it inside both draws; turns of 10 frames, rather
// than one turn each, kept the draw ratio's spread over repetitions about half as wide.
constexpr int updateBlock = 1;
constexpr int drawBlock = 10;

std::vector<bench::Snapshot> scenes;
std::vector<int> bisected; // the sizes the bisection measured, in its order
bench::Core pairCore;      // the pairs' main thread runs here

bench::Grid grid() {
    return {sizes, ratioSizes, bisected};
}

const bench::Snapshot& scene(int size) {
    if (const bench::Snapshot* s = bench::findScene(scenes, size)) {
        return *s;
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

// A pair's repetitions take turns at going first, from making the scene to each frame.
bench::FirstOfPair firstOfPair;
bool sketchFirst(int pair) {
    return firstOfPair.sketchFirst(pair);
}
using bench::takeTurns;

// Both step through the same poses, the raw engine following the sketch bit for bit.
void updatePairCase(benchmark::State& state, int size) {
    const bench::Pinned pinned(pairCore.id);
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
    takeTurns(frames, updateBlock, first, [&](bool sketch, int count) {
        for (int i = 0; i < count; ++i) {
            if (sketch) {
                updateOnce(*app, sketchMs);
            } else {
                rawTimes.push_back(rawOnce(*raw, rawMs));
            }
        }
    });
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

// The draws take their turns in blocks of drawBlock frames, each after one untimed frame.
void drawPairCase(benchmark::State& state, int size) {
    const bench::Pinned pinned(pairCore.id);
    const bool first = sketchFirst(-size);
    auto app = restore(&state, size, 2);
    if (!app) {
        return;
    }
    bench::DrawFloor floor(*app);
    const auto frames = static_cast<int>(state.max_iterations);
    double sketchWall = 0, floorWall = 0, sketchThread = 0, floorThread = 0, unused = 0;
    std::vector<double> floorTimes;
    takeTurns(frames, drawBlock, first, [&](bool sketch, int count) {
        if (sketch) {
            drawOnce(*app, unused);
            for (int i = 0; i < count; ++i) {
                sketchWall += drawOnce(*app, sketchThread);
            }
        } else {
            floorOnce(floor, unused);
            for (int i = 0; i < count; ++i) {
                floorTimes.push_back(floorOnce(floor, floorThread));
                floorWall += floorTimes.back();
            }
        }
    });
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

// Memory: three sketches alive side by side in this process, which has never held a swarm
// before (the scenes were grown in a child), each stepped and drawn so that its contacts and
// GPU buffers exist. The first absorbs one-time costs; the per-body figure is
// what the largest sketch (2,000 bodies) takes beyond the second smallest (200), divided by
// the bodies it has more.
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

using Case = void (*)(benchmark::State&, int);

void add(const std::string& caseName, std::function<void(benchmark::State&)> fn, int frames,
         bool extremes = false) {
    auto* b = benchmark::RegisterBenchmark(caseName.c_str(), std::move(fn))
                  ->UseManualTime()
                  ->Iterations(frames)
                  ->Unit(benchmark::kMillisecond);
    if (extremes) {
        bench::withSpread(b);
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
    std::fprintf(stderr, "swarm-bench: the largest N, growing the swarm from %d to %d bodies...\n",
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

/// Grows the grid past its largest size until a frame misses the budget, then narrows the
/// step where the frame stops fitting down to `bisectionStep` bodies.
void findLargest(Summary& summary) {
    bench::Frames frames = bench::framesOf(summary, grid());
    bench::findLargest(frames, bench::frameBudgetMs, bisectionStep, [&](int size, int from) {
        return measureFrameAt(size, from, summary) ? frameMs(summary, size) : -1.0;
    });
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

    pairCore = bench::idlestCore();
    registerCases();
    Summary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    findLargest(summary);
    bench::printSummary(summary, grid(), memory, identical, pairCore);
    const bool dataWritten = !writesData || bench::writeData(dataPath, summary, grid());

    stage::destroyWindow();
    benchmark::Shutdown();
    return dataWritten ? 0 : 1;
}
