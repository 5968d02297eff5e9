// The real program as main makes it (the window, the real SwarmApp, runApp), watched from
// inside through stage's own interfaces: every log line at every level goes to standard output
// (the sketch lowers the threshold to notice in its setup; a listener after the sketch's
// setup raises it again), and after the run one line tells how it ended. Optionally it raises
// a termination signal at a chosen moment, or presses Escape through the platform's key path.
//
//   swarm_watched [--raise SIGNAL --in setup|update|draw] [--escape] [--frames N]
//                 [--slow-ending SECONDS]
//
// --in setup raises the signal in the middle of the sketch's setup (when the world reports
// that it was created, before the bodies are made); update and draw raise it in frame N
// (default 5), after the sketch's update and before the sketch's draw respectively. --escape
// presses Escape in frame N. --slow-ending holds the ending up for SECONDS, before anything is
// released, after saying "watched: ending" (what a second request to end meets there, or a
// system that waits only so long for a program to end).
// Standard output says "watched: first frame" as that frame begins to draw, and after the run
//   watched: frames F, bodies at exit B, sketch released yes|no
#include "SwarmApp.h"
#include "stage/app.h"
#include "stage/events.h"
#include "stage/input.h"
#include "stage/log.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

int signalNamed(const std::string& name) {
    const struct {
        const char* name;
        int number;
    } known[] = {{"SIGTERM", SIGTERM},
                 {"SIGINT", SIGINT},
#ifndef _WIN32 // Windows has neither; its build is ended by other means (tests/windows)
                 {"SIGHUP", SIGHUP},
                 {"SIGQUIT", SIGQUIT},
#endif
                 {"SIGABRT", SIGABRT}};
    for (const auto& k : known) {
        if (name == k.name) {
            return k.number;
        }
    }
    return 0;
}

// What the last line reports, written at exit: after runApp returns, or where the process
// ends from inside the loop (the session's end on Windows, stage's win32_window.cpp).
struct Watch {
    unsigned long long draws = 0;
    int bodiesAtExit = -1;
    std::weak_ptr<SwarmApp> app;
} watch;

void report() {
    stage::setLogSink({}); // the shutdown at exit may still log
    std::printf("watched: frames %llu, bodies at exit %d, sketch released %s\n", watch.draws,
                watch.bodiesAtExit, watch.app.expired() ? "yes" : "no");
    std::fflush(stdout);
}

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: swarm_watched [--raise SIGNAL --in setup|update|draw] "
                         "[--escape] [--frames N] [--slow-ending SECONDS]\n");
    std::exit(2);
}

} // namespace

int main(int argc, char** argv) {
    int signal = 0;
    std::string moment;
    bool escape = false;
    double slowEnding = 0.0; // seconds
    unsigned long long atFrame = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--raise" && i + 1 < argc) {
            signal = signalNamed(argv[++i]);
        } else if (arg == "--in" && i + 1 < argc) {
            moment = argv[++i];
        } else if (arg == "--escape") {
            escape = true;
        } else if (arg == "--slow-ending" && i + 1 < argc) {
            slowEnding = std::strtod(argv[++i], nullptr);
        } else if (arg == "--frames" && i + 1 < argc) {
            atFrame = std::strtoull(argv[++i], nullptr, 10);
        } else {
            usage();
        }
    }
    if ((signal != 0) != !moment.empty() ||
        !(moment.empty() || moment == "setup" || moment == "update" || moment == "draw")) {
        usage();
    }

    stage::setupOpenGL(1280, 720, stage::WindowMode::Windowed);
    std::atexit(report); // before stage's shutdown, which was registered first

    // Console lines as the console writes them, on standard output whatever the level, so
    // that the order of everything said is kept in one stream.
    stage::setLogSink([moment, signal](stage::LogLevel level, const std::string& module,
                                       const std::string& message) {
        stage::writeLogLine(level, module, message, stdout, stdout);
        if (moment == "setup" && message.find("world created") != std::string::npos) {
            std::raise(signal);
        }
    });
    stage::CoreEvents& events = stage::events();
    events.setup.add([](stage::EventArgs&) { stage::setLogLevel(stage::LogLevel::Verbose); },
                     stage::PriorityAfterApp);

    unsigned long long updates = 0;
    events.update.add(
        [&](stage::EventArgs&) {
            if (++updates != atFrame) {
                return;
            }
            if (moment == "update") {
                std::raise(signal);
            }
            if (escape) {
                stage::notifyKeyPressed(stage::KeyEscape);
            }
        },
        stage::PriorityAfterApp);
    events.draw.add(
        [&](stage::EventArgs&) {
            if (++watch.draws == 1) {
                std::printf("watched: first frame\n");
                std::fflush(stdout);
            }
            if (watch.draws == atFrame && moment == "draw") {
                std::raise(signal);
            }
        },
        stage::PriorityEarly);

    auto app = std::make_shared<SwarmApp>();
    watch.app = app;
    events.exit.add([slowEnding](stage::EventArgs&) {
        if (auto running = watch.app.lock()) {
            watch.bodiesAtExit = running->getPhysics().getBodyCount();
        }
        if (slowEnding > 0.0) {
            std::printf("watched: ending\n");
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::duration<double>(slowEnding));
        }
    });

    stage::runApp(std::move(app));
    return 0;
}
