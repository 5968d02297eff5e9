// swarm-platform-bench: Update/N and Draw/N of one build, so that the Windows program under
// Wine can be held against the native Linux one on the same scenes, measured by the same code:
//
//   Update/N  one update() of the real SwarmApp (engine step and force field), N bodies
//   Draw/N    one draw() of the sketch into a hidden window, ended with glFinish
//
// The native build grows the scenes (scene.h) and saves them (--save-scenes=FILE); the Windows
// build, which cannot grow them in a child process, starts from that file (--scenes=FILE),
// replaying glibc's rand() so that the sizes come out the same (glibc_rand.cpp). Each case
// restores its scene afresh, warms up, then times about 30,000 / N frames (Draw 50,000 / N, at
// least 20); nine repetitions, medians in milliseconds per frame, as swarm-bench does.
// scripts/bench.sh --windows runs both and prints the ratios.
#include "scene.h"
#include "stage/app.h"
#include "stage/graphics.h"
#include "stage/log.h"
#include "stage/window.h"

#include <GL/glew.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const std::vector<int> sizes = {200, 1000};
constexpr int repetitions = 9;
constexpr int updateWarmup = 20; // contacts and their warm starts come back after a restore
constexpr int drawWarmup = 2;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/// The median over the repetitions of the mean time of `frames` timed calls of `frame` on a
/// freshly restored sketch after `warmup` updates; negative when the restored sketch is not
/// the saved scene.
double measure(const bench::Snapshot& scene, int warmup, int frames,
               const std::function<double(SwarmApp&)>& frame) {
    std::vector<double> times;
    for (int r = 0; r < repetitions; ++r) {
        auto app = bench::restoreSketch(scene);
        if (!app) {
            return -1.0;
        }
        for (int i = 0; i < warmup; ++i) {
            app->update();
        }
        double total = 0.0;
        for (int i = 0; i < frames; ++i) {
            total += frame(*app);
        }
        times.push_back(total / frames);
        stage::finishApp();
        app.reset(); // while the context lives: the rectangles' meshes hold GL buffers
    }
    return median(times);
}

double updateFrame(SwarmApp& app) {
    const auto start = Clock::now();
    app.update();
    return msSince(start);
}

// As swarm-bench's Draw: the loop's clear and screen view first, waited for and not timed.
double drawFrame(SwarmApp& app) {
    stage::background(stage::getBackgroundColor());
    stage::setupScreen();
    glFinish();
    const auto start = Clock::now();
    app.draw();
    stage::flushDrawing();
    glFinish();
    return msSince(start);
}

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: swarm-platform-bench --save-scenes=FILE | --scenes=FILE "
                         "[--only=Update|Draw]\n");
    std::exit(2);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        usage();
    }
    const std::string arg = argv[1];
    // One of the two cases alone, for a profiler.
    const std::string only = argc == 3 ? argv[2] : "";
    if (!only.empty() && only != "--only=Update" && only != "--only=Draw") {
        usage();
    }
    const std::string save = "--save-scenes=", load = "--scenes=";
    stage::setLogSink([](stage::LogLevel level, const std::string&, const std::string& message) {
        if (level >= stage::LogLevel::Warning) {
            std::fprintf(stderr, "%s\n", message.c_str());
        }
    });
    std::vector<bench::Snapshot> scenes;
    std::string error;
    if (arg.rfind(save, 0) == 0) {
#ifdef _WIN32
        usage();
#else
        if (!bench::growScenes(sizes, scenes, error) ||
            !bench::saveScenes(arg.substr(save.size()), scenes, error)) {
            std::fprintf(stderr, "swarm-platform-bench: %s\n", error.c_str());
            return 1;
        }
#endif
    } else if (arg.rfind(load, 0) == 0) {
        if (!bench::loadScenes(arg.substr(load.size()), scenes, error)) {
            std::fprintf(stderr, "swarm-platform-bench: %s\n", error.c_str());
            return 1;
        }
    } else {
        usage();
    }

    stage::WindowSettings settings;
    settings.visible = false;
    settings.verticalSync = false;
    if (!stage::createWindow(settings, &error)) {
        std::fprintf(stderr, "swarm-platform-bench: %s\n", error.c_str());
        return 1;
    }
    std::printf("%-6s %10s %10s   (medians, milliseconds per frame)\n", "N", "Update", "Draw");
    int status = 0;
    for (int size : sizes) {
        const bench::Snapshot* scene = bench::findScene(scenes, size);
        if (scene == nullptr) {
            continue;
        }
        const double update =
            only == "--only=Draw"
                ? 0.0
                : measure(*scene, updateWarmup, std::max(20, 30000 / size), updateFrame);
        const double draw =
            only == "--only=Update"
                ? 0.0
                : measure(*scene, drawWarmup, std::max(20, 50000 / size), drawFrame);
        if (update < 0.0 || draw < 0.0) {
            std::fprintf(stderr,
                         "swarm-platform-bench: the restored sketch of %d bodies differs from "
                         "the saved scene\n",
                         size);
            status = 1;
            continue;
        }
        std::printf("%-6d %10.3f %10.3f\n", size, update, draw);
        std::fflush(stdout);
    }
    stage::destroyWindow();
    return status;
}
