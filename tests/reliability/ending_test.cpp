// How the real program ends. Each termination signal, sent from outside while it runs or
// raised at the worst moments (in the middle of the sketch's setup, in the middle of a frame),
// Escape, the window's close control and another program destroying the window all end it
// with status 0 and every body released from the world. swarm_watched is the real program
// with every log line shown, so that each body's release can be seen; the real swarm is run
// where its own output is enough. A lost display connection ends it with one line and
// status 1.
#include "child.h"
#include "held_display.h"
#include "watched.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <private_display.h>
#include <regex>
#include <sys/wait.h>
#include <thread>

#ifndef SWARM_BINARY
#error "SWARM_BINARY must name the real program"
#endif
#ifndef SWARM_WATCHED_BINARY
#error "SWARM_WATCHED_BINARY must name the watched program"
#endif

namespace {

const Seconds startTimeout(30);
const Seconds endTimeout(20);
const std::string worldCreated = "[notice ] PhysicsWorld:: - world created -";

std::string display() {
    const char* name = std::getenv("DISPLAY");
    return name ? name : "";
}

// --- Signals ---------------------------------------------------------------------------------

struct SignalCase {
    const char* name;
    int number;
    const char* moment; // "outside": sent while it runs; else swarm_watched's --in
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name << " " << c.moment;
}

class EndingBySignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(EndingBySignal, EndsWithStatus0AndEveryBodyReleased) {
    const SignalCase c = GetParam();
    ASSERT_FALSE(display().empty()) << "needs a display";
    const bool outside = std::string(c.moment) == "outside";
    ChildOptions options{{SWARM_WATCHED_BINARY}, {}};
    if (!outside) {
        options.argv.insert(options.argv.end(), {"--raise", c.name, "--in", c.moment});
    }
    Child run(options);
    ASSERT_TRUE(run.started());
    if (outside) {
        ASSERT_TRUE(run.waitForOutput("watched: first frame", startTimeout)) << run.errors();
        run.signal(c.number);
    }
    const std::string named = std::string("[verbose] received ") + c.name + ", closing";
    // Raised in setup the run ends before the first frame; in frame 5, once that frame is
    // drawn.
    const int frames = outside ? someFrames : std::string(c.moment) == "setup" ? 0 : 5;
    EXPECT_TRUE(endedCleanly(run, frames, named));
}

std::vector<SignalCase> signalCases() {
    const std::vector<std::pair<const char*, int>> signals = {{"SIGTERM", SIGTERM},
                                                              {"SIGINT", SIGINT},
                                                              {"SIGHUP", SIGHUP},
                                                              {"SIGQUIT", SIGQUIT},
                                                              {"SIGABRT", SIGABRT}};
    std::vector<SignalCase> cases;
    for (const auto& [name, number] : signals) {
        for (const char* moment : {"outside", "setup", "update", "draw"}) {
            cases.push_back({name, number, moment});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingBySignal, ::testing::ValuesIn(signalCases()),
                         [](const auto& info) {
                             return std::string(info.param.name) + "_" + info.param.moment;
                         });

// The sketch's own ending takes its time (here 3 s before anything is released): no watch over
// the display is left running to cut it.
TEST(EndingBySignalWithASlowEnding, EndsWithStatus0AndEveryBodyReleased) {
    ASSERT_FALSE(display().empty()) << "needs a display";
    Child run({{SWARM_WATCHED_BINARY, "--slow-ending", "3"}, {}});
    ASSERT_TRUE(run.waitForOutput("watched: first frame", startTimeout)) << run.errors();
    run.signal(SIGTERM);
    EXPECT_TRUE(endedCleanly(run, someFrames, "watched: ending"));
}

// A request that comes while the window is being made waits for it: the display answers (here
// a fifth of a second later, held until then), and the run ends as any other, before its first
// frame, with the sketch's own ending.
TEST(EndingBySignalWhileTheWindowIsMade, EndsWithStatus0AndEveryBodyReleased) {
    ASSERT_FALSE(display().empty()) << "needs a display";
    const std::pair<const char*, int> signals[] = {{"SIGTERM", SIGTERM},
                                                   {"SIGINT", SIGINT},
                                                   {"SIGHUP", SIGHUP},
                                                   {"SIGQUIT", SIGQUIT},
                                                   {"SIGABRT", SIGABRT}};
    for (const auto& [name, number] : signals) {
        SCOPED_TRACE(name);
        HeldDisplay held;
        ASSERT_TRUE(held.listening());
        Child run({{SWARM_WATCHED_BINARY}, {{"DISPLAY", held.name()}}});
        ASSERT_TRUE(held.clientWaiting(startTimeout)) << run.errors();
        run.signal(number);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_TRUE(held.letGo(display()));
        EXPECT_TRUE(endedCleanly(run, 0, std::string("[verbose] received ") + name + ", closing"));
    }
}

// --- The keyboard and the window -------------------------------------------------------------

class Ending : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(display().empty()) << "needs a display"; }

    /// The id of the run's window once it is shown; a failure, and empty, if it never is.
    static std::string windowOf(Child& run) {
        const std::string window = run.waitForWindow(display(), startTimeout);
        EXPECT_FALSE(window.empty()) << "no window; stderr:\n" << run.errors();
        return window;
    }
};

TEST_F(Ending, EscapeEndsWithStatus0AndEveryBodyReleased) {
    Child run({{SWARM_WATCHED_BINARY, "--escape"}, {}});
    EXPECT_TRUE(endedCleanly(run, 5));
}

TEST_F(Ending, TheCloseControlEndsWithStatus0AndEveryBodyReleased) {
    Child run({{SWARM_WATCHED_BINARY}, {}});
    const std::string window = windowOf(run);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(requestClose(display(), window));
    EXPECT_TRUE(endedCleanly(run, someFrames));
}

TEST_F(Ending, TheRealProgramClosedByItsCloseControlSaysNothingMoreAndEndsWith0) {
    Child run({{SWARM_BINARY}, {}});
    const std::string window = windowOf(run);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(requestClose(display(), window));
    const std::optional<int> status = run.waitForExit(endTimeout);
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(describeStatus(*status), "exit status 0") << run.errors();
    EXPECT_EQ(run.output(), worldCreated + "\n");
    EXPECT_EQ(run.errors(), "");
}

// xdotool windowclose destroys the window outright, as xkill-like tools do. Xlib's default
// handler used to end the process with a six-line protocol error and status 1.
TEST_F(Ending, AWindowDestroyedByAnotherProgramEndsLikeAClose) {
    Child run({{SWARM_WATCHED_BINARY}, {}});
    const std::string window = windowOf(run);
    ASSERT_FALSE(window.empty());
    runOnDisplay(display(), "xdotool windowclose " + window);
    EXPECT_TRUE(endedCleanly(run, someFrames));
    int warnings = 0;
    for (const std::string& line : linesOf(run.output())) {
        warnings += line.rfind("[warning]", 0) == 0;
    }
    EXPECT_EQ(warnings, 1) << run.output();
    EXPECT_NE(run.output().find("[warning] the window was destroyed by another program"),
              std::string::npos)
        << run.output();
}

// --- The display connection ------------------------------------------------------------------

void expectLostConnection(Child& run, const std::string& displayName) {
    const std::optional<int> status = run.waitForExit(endTimeout);
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(describeStatus(*status), "exit status 1") << run.errors();
    EXPECT_EQ(run.errors(), "stage: lost the connection to the display " + displayName + "\n");
    EXPECT_EQ(run.output(), worldCreated + "\n");
}

TEST_F(Ending, ItsConnectionKilledItSaysSoInOneLineAndEndsWith1) {
    Child run({{SWARM_BINARY}, {}});
    const std::string window = windowOf(run);
    ASSERT_FALSE(window.empty());
    runOnDisplay(display(), "xdotool windowkill " + window);
    expectLostConnection(run, display());
}

TEST_F(Ending, TheDisplayGoneItSaysSoInOneLineAndEndsWith1) {
    PrivateDisplay server;
    std::string error;
    ASSERT_TRUE(server.start(&error)) << error;
    const std::string own = display(); // start() pointed DISPLAY at it
    Child run({{SWARM_BINARY}, {}});
    ASSERT_FALSE(windowOf(run).empty());
    server.stop();
    expectLostConnection(run, own);
}

} // namespace
