// swarm-bench: the cost of one frame of the swarm, held against the engine's own floor.
//
//   Update/N     one update() of the real SwarmApp (engine step and force field), N bodies
//   RawEngine/N  the same scene on Box2D alone, the force rules inline: the floor for Update
//   Start        update() over the first 60 frames after setup (200 bodies at one point)
//   Draw/N       one draw() of the sketch into a hidden window, ended with glFinish, and
//                the renderer's GL draw calls per frame (counter draw_calls)
//   DrawFloor/N  the same vertices in one vertex-array call per primitive kind
// Both draw cases also give thread_ms: the main thread's CPU time up to the last GL call
// (the vertex work of Mesa's software driver included, its rasteriser threads not), which
// a busy machine disturbs less than the time to glFinish.
//
// Every case starts from a scene grown once per run (scene.h). Times are per frame; each
// case runs in repetitions and the summary at the end gives medians and ratios.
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
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The sizes at which the swarm is saved: the three of the ratios, and steps between them
// that find where a frame stops fitting in 16.7 ms. --sizes=a,b,... replaces them.
std::vector<int> sizes = {200, 400, 600, 700, 800, 900, 1000, 1100, 1200, 1400, 2000};
const std::vector<int> ratioSizes = {200, 1000, 2000};
constexpr double frameBudgetMs = 1000.0 / 60.0;
constexpr int warmupFrames = 20; // contacts and their warm starts come back after a restore
constexpr int startFrames = 60;
constexpr int identityFrames = 60;

std::vector<bench::Snapshot> scenes;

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

void updateCase(benchmark::State& state, int size) {
    auto app = restore(&state, size, warmupFrames);
    if (!app) {
        return;
    }
    for (auto _ : state) {
        const auto start = Clock::now();
        app->update();
        state.SetIterationTime(since(start));
    }
    finish(app);
}

void rawCase(benchmark::State& state, int size) {
    bench::RawScene raw(scene(size));
    for (int i = 0; i < warmupFrames; ++i) {
        raw.step();
    }
    for (auto _ : state) {
        const auto start = Clock::now();
        raw.step();
        state.SetIterationTime(since(start));
    }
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
        beginFrame();
        const std::uint64_t before = stage::getDrawCallCount();
        const double thread0 = threadMs();
        const auto start = Clock::now();
        app->draw();
        stage::flushDrawing(); // as the loop does at the end of the frame
        thread += threadMs() - thread0;
        glFinish();
        state.SetIterationTime(since(start));
        calls += stage::getDrawCallCount() - before;
    }
    state.counters["thread_ms"] = thread / state.iterations();
    state.counters["draw_calls"] = static_cast<double>(calls) / state.iterations();
    finish(app);
}

void floorCase(benchmark::State& state, int size) {
    auto app = restore(&state, size, 2);
    if (!app) {
        return;
    }
    bench::DrawFloor floor(*app);
    double thread = 0;
    for (auto _ : state) {
        beginFrame();
        double t = 0.0;
        {
            bench::DrawFloor::Scope scope;
            const double thread0 = threadMs();
            const auto start = Clock::now();
            floor.draw();
            thread += threadMs() - thread0;
            glFinish();
            t = since(start);
        }
        state.SetIterationTime(t);
    }
    state.counters["thread_ms"] = thread / state.iterations();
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
};

/// One console line per case, its median (or its single run without repetitions), kept for
/// the summary too.
class Summary : public benchmark::ConsoleReporter {
public:
    Summary() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (run.error_occurred) {
                shown.push_back(run);
            }
            if (run.error_occurred || !(median || single)) {
                continue;
            }
            Result r;
            r.ms =
                run.GetAdjustedRealTime() * 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            for (const auto& c : run.counters) {
                r.counters[c.first] = c.second.value;
            }
            results[run.run_name.function_name] = r;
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
};

std::string name(const char* kind, int size) {
    return std::string(kind) + "/" + std::to_string(size);
}

/// Update plus Draw at N, or a negative number when either did not run there.
double frameMs(const Summary& summary, int size) {
    const Result* u = summary.find(name("Update", size));
    const Result* d = summary.find(name("Draw", size));
    return u && d ? u->ms + d->ms : -1.0;
}

/// The largest N whose frame was measured within the budget, 0 when none was.
int largestWithinBudget(const Summary& summary) {
    int largest = 0;
    for (int size : sizes) {
        const double frame = frameMs(summary, size);
        if (frame >= 0.0 && frame < frameBudgetMs) {
            largest = std::max(largest, size);
        }
    }
    return largest;
}

/// The medians as a table for plotting (scripts/bench.sh charts it): a row per N, "-" where
/// a case did not run, and a comment line of variables for the plot (the budget, the largest
/// N within it, at how many N a whole frame was measured).
bool writeData(const std::string& path, const Summary& summary) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        std::fprintf(stderr, "swarm-bench: cannot write %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    std::fprintf(file, "# swarm-bench medians, milliseconds per frame; \"-\": not run at that N\n");
    const auto framed = std::count_if(sizes.begin(), sizes.end(),
                                      [&](int size) { return frameMs(summary, size) >= 0.0; });
    std::fprintf(file, "# plot: budget=%.3f; largest=%d; framed=%d\n", frameBudgetMs,
                 largestWithinBudget(summary), static_cast<int>(framed));
    std::fprintf(file, "# N Update RawEngine Draw DrawFloor Frame\n");
    const auto cell = [file](double ms) {
        if (ms >= 0.0) {
            std::fprintf(file, " %.4f", ms);
        } else {
            std::fprintf(file, " -");
        }
    };
    for (int size : sizes) {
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

void printSummary(const Summary& summary, const Memory& memory,
                  const std::map<int, bool>& identical) {
    std::printf("\nMedians, milliseconds per frame\n\n");
    std::printf("%-6s %10s %12s %8s %10s %12s %8s %13s\n", "N", "Update", "RawEngine", "ratio",
                "Draw", "DrawFloor", "ratio", "thread ratio");
    for (int size : ratioSizes) {
        const Result* u = summary.find(name("Update", size));
        const Result* r = summary.find(name("RawEngine", size));
        const Result* d = summary.find(name("Draw", size));
        const Result* f = summary.find(name("DrawFloor", size));
        std::printf("%-6d", size);
        if (u && r) {
            std::printf(" %10.3f %12.3f %8.3f", u->ms, r->ms, u->ms / r->ms);
        } else {
            std::printf(" %10s %12s %8s", "-", "-", "-");
        }
        if (d && f) {
            std::printf(" %10.3f %12.3f %8.2f", d->ms, f->ms, d->ms / f->ms);
            const auto dt = d->counters.find("thread_ms"), ft = f->counters.find("thread_ms");
            if (dt != d->counters.end() && ft != f->counters.end() && ft->second > 0) {
                std::printf(" %13.2f", dt->second / ft->second);
            }
        } else {
            std::printf(" %10s %12s %8s", "-", "-", "-");
        }
        std::printf("\n");
    }
    std::printf("targets: Update/RawEngine <= 1.05 at every N; Draw/DrawFloor <= 2 at 2000\n");
    for (const auto& [size, same] : identical) {
        std::printf("raw engine follows the sketch bit for bit over %d frames at N = %d: %s\n",
                    identityFrames, size, same ? "yes" : "NO");
    }

    if (const Result* s = summary.find("Start")) {
        const auto worst = s->counters.find("worst_ms");
        std::printf("\nStart (first %d frames after setup): mean %.3f ms, worst frame %.3f ms\n",
                    startFrames, s->ms, worst == s->counters.end() ? 0.0 : worst->second);
    }

    std::printf("\nFrame = Update + Draw (budget %.1f ms)\n\n", frameBudgetMs);
    std::printf("%-6s %10s %10s %10s %11s %11s\n", "N", "Update", "Draw", "frame", "Draw share",
                "draw calls");
    for (int size : sizes) {
        const Result* u = summary.find(name("Update", size));
        const Result* d = summary.find(name("Draw", size));
        if (!u || !d) {
            continue;
        }
        const double frame = u->ms + d->ms;
        const auto calls = d->counters.find("draw_calls");
        std::printf("%-6d %10.3f %10.3f %10.3f %10.1f%% %11.0f\n", size, u->ms, d->ms, frame,
                    100.0 * d->ms / frame, calls == d->counters.end() ? 0.0 : calls->second);
    }
    if (const int largest = largestWithinBudget(summary)) {
        const double share = summary.find(name("Draw", largest))->ms / frameMs(summary, largest);
        std::printf("largest N measured within the budget: %d, Draw %.1f%% of its frame "
                    "(target: at most 20%%)\n",
                    largest, 100.0 * share);
    }

    std::printf("\nMemory at N = %d beyond N = %d, per body: %.0f bytes resident, %.0f bytes "
                "of heap,\nof which %.0f before the first draw (engine, bridge and sketch) and "
                "the rest the GL driver's\n",
                sizes.back(), sizes.front(), memory.residentPerBody, memory.heapPerBody,
                memory.heapBeforeDrawingPerBody);
}

using Case = void (*)(benchmark::State&, int);

void add(const std::string& caseName, std::function<void(benchmark::State&)> fn, int frames) {
    benchmark::RegisterBenchmark(caseName.c_str(), std::move(fn))
        ->UseManualTime()
        ->Iterations(frames)
        ->Unit(benchmark::kMillisecond);
}

/// A case at every size, and its floor at the sizes of the ratios. A repetition runs for
/// about `bodyFrames` / N frames (at least 20), so that small scenes are not timed over a
/// moment too short to even out the machine's other work.
void addWithFloor(const char* kind, Case measured, const char* floorKind, Case floor,
                  int bodyFrames) {
    for (int size : sizes) {
        const int frames = std::max(20, bodyFrames / size);
        add(
            name(kind, size), [=](benchmark::State& s) { measured(s, size); }, frames);
        if (std::find(ratioSizes.begin(), ratioSizes.end(), size) != ratioSizes.end()) {
            add(
                name(floorKind, size), [=](benchmark::State& s) { floor(s, size); }, frames);
        }
    }
}

void registerCases() {
    addWithFloor("Update", updateCase, "RawEngine", rawCase, 30000);
    add("Start", startCase, startFrames);
    addWithFloor("Draw", drawCase, "DrawFloor", floorCase, 50000);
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

    registerCases();
    Summary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    printSummary(summary, memory, identical);
    const bool dataWritten = !writesData || writeData(dataPath, summary);

    stage::destroyWindow();
    benchmark::Shutdown();
    return dataWritten ? 0 : 1;
}
