// Each termination signal sent at many moments across the real program's start-up, from the
// moment its handlers are in (before that the system's default ends any program) through the
// display's connection, the window's making, the sketch's setup and the first frames: every
// run ends with status 0 and the sketch's own ending, every body released. A request that the
// program loses keeps it drawing, which the run's timeout shows. The plain and the sanitized
// builds each run it against their own program.
#include "child.h"
#include "watched.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#ifndef SWARM_WATCHED_BINARY
#error "SWARM_WATCHED_BINARY must name the watched program"
#endif

namespace {

struct Sent {
    const char* name;
    int number;
};

void PrintTo(const Sent& s, std::ostream* os) {
    *os << s.name;
}

class SignalAcrossStartUp : public ::testing::TestWithParam<Sent> {};

// From the handlers' installation: the first milliseconds go to the display's connection and
// the window, the next to the sketch's setup (some 0.1 s in the plain build, more in the
// sanitized one), and the rest to the first frames.
const std::vector<int> delaysMs = {0,  1,  2,   3,   5,   8,   12,  17,  25, 35,
                                   50, 70, 100, 140, 200, 280, 400, 560, 800};

TEST_P(SignalAcrossStartUp, EveryRunEndsWithStatus0AndEveryBodyReleased) {
    const Sent s = GetParam();
    ASSERT_TRUE(std::getenv("DISPLAY")) << "needs a display";
    const std::string named = std::string("[verbose] received ") + s.name + ", closing";
    for (const int delay : delaysMs) {
        SCOPED_TRACE("sent " + std::to_string(delay) + " ms after the handlers were in");
        Child run({{SWARM_WATCHED_BINARY}, {}});
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitForHandler(s.number, Seconds(30))) << run.errors();
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        run.signal(s.number);
        ASSERT_TRUE(endedCleanly(run, anyFrames, named, Seconds(30)));
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalAcrossStartUp,
                         ::testing::Values(Sent{"SIGTERM", SIGTERM}, Sent{"SIGQUIT", SIGQUIT},
                                           Sent{"SIGINT", SIGINT}, Sent{"SIGHUP", SIGHUP},
                                           Sent{"SIGABRT", SIGABRT}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
