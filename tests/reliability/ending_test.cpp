// How the real program ends. Each termination signal, sent from outside while it runs or
// raised at the worst moments (in the middle of the sketch's setup, in the middle of a frame),
// Escape, the window's close control and another program destroying the window all end it
// with status 0 and every body released from the world. swarm_watched is the real program
// with every log line shown, so that each body's release can be seen; the real swarm is run
// where its own output is enough. A lost display connection ends it with one line and
// status 1.
#include "child.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <private_display.h>
#include <regex>
#include <sys/wait.h>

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

std::string joined(const std::string& out, const std::string& err) {
    return "standard output:\n" + out + "standard error:\n" + err;
}

/// The checks of a clean end of swarm_watched: status 0, nothing on standard error, the
/// sketch released after `frames` frames (-1: any number but none), and one verbose release
/// line per body that the world held at the exit, all of them after `before` when given.
::testing::AssertionResult endedCleanly(Child& run, int frames, const std::string& before = "") {
    const std::optional<int> status = run.waitForExit(endTimeout);
    const std::string out = run.output(), err = run.errors();
    if (!status) {
        return ::testing::AssertionFailure() << "still running\n" << joined(out, err);
    }
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        return ::testing::AssertionFailure() << describeStatus(*status) << "\n" << joined(out, err);
    }
    if (!err.empty()) {
        return ::testing::AssertionFailure() << "complaints\n" << joined(out, err);
    }
    std::smatch m;
    if (!std::regex_search(out, m,
                           std::regex("watched: frames (\\d+), bodies at exit (-?\\d+), "
                                      "sketch released (yes|no)"))) {
        return ::testing::AssertionFailure() << "no closing line\n" << out;
    }
    const int drawn = std::stoi(m[1]), bodies = std::stoi(m[2]);
    if (m[3] != "yes") {
        return ::testing::AssertionFailure() << "the sketch outlived the run\n" << out;
    }
    if (frames >= 0 ? drawn != frames : drawn == 0) {
        return ::testing::AssertionFailure()
               << drawn << " frames drawn, expected "
               << (frames >= 0 ? std::to_string(frames) : "some") << "\n"
               << out;
    }
    if (bodies != 200) {
        return ::testing::AssertionFailure() << bodies << " bodies at the exit\n" << out;
    }
    const std::vector<std::string> lines = linesOf(out);
    const auto from =
        before.empty() ? lines.begin() : std::find(lines.begin(), lines.end(), before);
    if (from == lines.end()) {
        return ::testing::AssertionFailure() << "no line \"" << before << "\"\n" << out;
    }
    const std::regex released("\\[verbose\\] ~PhysicsShape\\(0x[0-9a-f]+\\)");
    const auto count = std::count_if(from, lines.end(), [&](const std::string& line) {
        return std::regex_match(line, released);
    });
    if (count != bodies) {
        return ::testing::AssertionFailure()
               << count << " bodies released by their wrappers, " << bodies << " in the world\n"
               << out;
    }
    if (out.find("middle of a step") != std::string::npos) {
        return ::testing::AssertionFailure() << "a body was left to the world\n" << out;
    }
    return ::testing::AssertionSuccess();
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
    const int frames = outside ? -1 : std::string(c.moment) == "setup" ? 0 : 5;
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
    EXPECT_TRUE(endedCleanly(run, -1));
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
    EXPECT_TRUE(endedCleanly(run, -1));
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
