// swarm-web-bench: the web build's Update/N, in WebAssembly under Node.js without a canvas,
// from the scenes that the native swarm-bench grew and saved (--save-scenes=FILE):
//
//   Update/N     one update() of the real SwarmApp (engine step and force field), N bodies
//   RawEngine/N  the same scene on Box2D alone, the force rules inline, in WebAssembly too
//
// Each case restores its scene afresh, settles it for 20 frames, then times about
// 30,000 / N frames (at least 20); nine repetitions, medians in milliseconds per frame, as
// swarm-bench does. Run: node swarm-web-bench.js FILE (scripts/bench.sh --web does it all).
#include "scene.h"
#include "stage/app.h"
#include "stage/log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int warmupFrames = 20;
constexpr int repetitions = 9;
const std::vector<int> ratioSizes = {200, 1000, 2000};

int framesFor(int size) {
    return std::max(20, 30000 / size);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// Milliseconds per frame over `frames` calls of step, after `warmupFrames` untimed ones.
double timeFrames(const std::function<void()>& step, int frames) {
    for (int i = 0; i < warmupFrames; ++i) {
        step();
    }
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) {
        step();
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;
}

/// The median of the sketch's update at this scene, or a negative value when the restored
/// sketch is not the saved scene (its replayed sizes differ).
double updateMedian(const bench::Snapshot& scene) {
    std::vector<double> times;
    for (int r = 0; r < repetitions; ++r) {
        auto app = bench::restoreSketch(scene);
        if (!app) {
            return -1.0;
        }
        times.push_back(timeFrames([&] { app->update(); }, framesFor(scene.size)));
        stage::finishApp();
    }
    return median(times);
}

double rawMedian(const bench::Snapshot& scene) {
    std::vector<double> times;
    for (int r = 0; r < repetitions; ++r) {
        bench::RawScene raw(scene);
        times.push_back(timeFrames([&] { raw.step(); }, framesFor(scene.size)));
    }
    return median(times);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: swarm-web-bench SCENES (written by swarm-bench "
                             "--save-scenes=SCENES)\n");
        return 2;
    }
    stage::setLogSink([](stage::LogLevel level, const std::string&, const std::string& message) {
        if (level >= stage::LogLevel::Warning) {
            std::fprintf(stderr, "%s\n", message.c_str());
        }
    });
    std::vector<bench::Snapshot> scenes;
    std::string error;
    if (!bench::loadScenes(argv[1], scenes, error)) {
        std::fprintf(stderr, "swarm-web-bench: %s\n", error.c_str());
        return 1;
    }
    std::printf("WebAssembly under Node.js, medians, milliseconds per frame\n\n");
    std::printf("%-6s %10s %12s\n", "N", "Update", "RawEngine");
    int status = 0;
    for (int size : ratioSizes) {
        const bench::Snapshot* scene = bench::findScene(scenes, size);
        if (scene == nullptr) {
            continue;
        }
        const double update = updateMedian(*scene);
        if (update < 0.0) {
            std::fprintf(stderr,
                         "swarm-web-bench: the restored sketch of %d bodies differs "
                         "from the saved scene\n",
                         size);
            status = 1;
            continue;
        }
        std::printf("%-6d %10.3f %12.3f\n", size, update, rawMedian(*scene));
        std::fflush(stdout);
    }
    return status;
}
