// The real program in a hostile process environment. Without a display, or where the display
// refuses an OpenGL 2.1 context, it ends at once with one clear line on standard error and
// status 1; where Mesa is told to offer 2.1 or more it runs. Started with its standard streams
// closed, or with a log reader that has gone, it runs as ever. A display that never answers,
// or a termination signal while it waits for one, ends it with one line and status 1 too.
#include "child.h"
#include "held_display.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <private_display.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef SWARM_BINARY
#error "SWARM_BINARY must name the real program"
#endif

namespace {

using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

const Seconds timeout(30);
const std::string worldCreated = "[notice ] PhysicsWorld:: - world created -\n";
// A termination request ends the program within this long whatever the display does.
constexpr double fewSeconds = 6.0;

const struct {
    int number;
    const char* name;
} terminationSignals[] = {{SIGTERM, "SIGTERM"},
                          {SIGINT, "SIGINT"},
                          {SIGHUP, "SIGHUP"},
                          {SIGQUIT, "SIGQUIT"},
                          {SIGABRT, "SIGABRT"}};

// --- Refusals --------------------------------------------------------------------------------

struct Refusal {
    const char* name;
    Env env;
    const char* line;               // how the one line of standard error starts
    bool driverSpeaksFirst = false; // Mesa's own complaints come before it
};

void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.name;
}

class Refused : public ::testing::TestWithParam<Refusal> {};

::testing::AssertionResult refusedInOneLine(Child& run, const std::string& start,
                                            bool driverSpeaksFirst) {
    const std::optional<int> status = run.waitForExit(timeout);
    if (!status) {
        return ::testing::AssertionFailure() << "still running";
    }
    const std::string err = run.errors();
    if (describeStatus(*status) != "exit status 1") {
        return ::testing::AssertionFailure() << describeStatus(*status) << "; stderr:\n" << err;
    }
    if (!run.output().empty()) {
        return ::testing::AssertionFailure() << "standard output:\n" << run.output();
    }
    std::vector<std::string> lines = linesOf(err);
    if (driverSpeaksFirst && !lines.empty()) {
        lines.erase(lines.begin(), lines.end() - 1);
    }
    if (lines.size() != 1 || lines[0].rfind(start, 0) != 0 || err.back() != '\n') {
        return ::testing::AssertionFailure()
               << "expected one line starting \"" << start << "\"; stderr:\n"
               << err;
    }
    // A library's reason is quoted without its trailing space or full stop.
    const std::string& ours = lines[0];
    if (ours.size() >= 2 && ours.back() == ')' &&
        (ours[ours.size() - 2] == ' ' || ours[ours.size() - 2] == '.')) {
        return ::testing::AssertionFailure() << "the reason ends in a space or a full stop:\n"
                                             << err;
    }
    for (const std::string& line : linesOf(err)) {
        if (line.rfind("stage:", 0) == 0 && line != lines[0]) {
            return ::testing::AssertionFailure() << "more than one line of ours:\n" << err;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_P(Refused, EndsWithOneLineAndStatus1) {
    const Refusal r = GetParam();
    Child run({{SWARM_BINARY}, r.env});
    ASSERT_TRUE(run.started());
    EXPECT_TRUE(refusedInOneLine(run, r.line, r.driverSpeaksFirst));
}

const char* const noDisplay = "stage: no display: ";
const char* const noContext = "stage: no OpenGL 2.1 context: ";

INSTANTIATE_TEST_SUITE_P(
    Environments, Refused,
    ::testing::Values(
        Refusal{"no_display",
                {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}},
                noDisplay},
        // GLFW's reason as it wrote it, less the space that its empty display name left.
        Refusal{"empty_display",
                {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", std::nullopt}},
                "stage: no display: the window system cannot be reached (X11: Failed to open "
                "display)"},
        Refusal{"display_nobody_serves", {{"DISPLAY", ":9999"}}, noDisplay},
        Refusal{"display_name_garbage", {{"DISPLAY", "not a display"}}, noDisplay},
        Refusal{"gl_1_5_offered", {{"MESA_GL_VERSION_OVERRIDE", "1.5"}}, noContext},
        Refusal{"gl_2_0_offered_in_software",
                {{"MESA_GL_VERSION_OVERRIDE", "2.0"},
                 {"MESA_GLSL_VERSION_OVERRIDE", "110"},
                 {"LIBGL_ALWAYS_SOFTWARE", "1"}},
                noContext},
        Refusal{"no_driver_found", {{"LIBGL_DRIVERS_PATH", "/nonexistent"}}, noContext, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RefusedDisplay, AServerWithoutGlxEndsWithOneLineAndStatus1) {
    PrivateDisplay server;
    std::string error;
    ASSERT_TRUE(server.start(&error, false)) << error;
    Child run({{SWARM_BINARY}, {}});
    EXPECT_TRUE(refusedInOneLine(run, noContext, false));
}

// --- A display that never answers ------------------------------------------------------------

// Waiting on the display, no loop runs to take a termination signal: a few seconds later the
// program ends with one line and status 1, as a display that cannot be reached does.
TEST(SilentDisplay, ATerminationSignalWhileWaitingForItEndsWithinSecondsWithOneLineAndStatus1) {
    for (const auto& [number, name] : terminationSignals) {
        SCOPED_TRACE(name);
        HeldDisplay display;
        ASSERT_TRUE(display.listening());
        Child run({{SWARM_BINARY}, {{"DISPLAY", display.name()}}});
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(display.clientWaiting(timeout)) << run.errors();
        const auto sent = std::chrono::steady_clock::now();
        run.signal(number);
        EXPECT_TRUE(refusedInOneLine(run,
                                     std::string(noDisplay) + "the display " + display.name() +
                                         " did not answer after " + name,
                                     false));
        EXPECT_LT(Seconds(std::chrono::steady_clock::now() - sent).count(), fewSeconds);
    }
}

// The line says 10 seconds, and so does the wait: from the client's greeting, not a second
// less, nor one more.
TEST(SilentDisplay, OneThatHasNotAnsweredAfterTenSecondsEndsItWithOneLineAndStatus1) {
    HeldDisplay display;
    ASSERT_TRUE(display.listening());
    Child run({{SWARM_BINARY}, {{"DISPLAY", display.name()}}});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(display.clientWaiting(timeout)) << run.errors();
    const auto greeted = std::chrono::steady_clock::now();
    EXPECT_TRUE(refusedInOneLine(run,
                                 std::string(noDisplay) + "the display " + display.name() +
                                     " did not answer within 10 seconds",
                                 false));
    const double waited = Seconds(std::chrono::steady_clock::now() - greeted).count();
    EXPECT_GE(waited, 9.5);
    EXPECT_LT(waited, 10.8);
}

// --- A display that stops answering while the program runs -----------------------------------

// The display's server stopped (its machine or its connection froze): the frame waits on it
// and never comes back. A termination request still ends the program within a few seconds,
// and a display that has not answered for 10 seconds ends it too, each with one line that
// says so and status 1. SIGALRM, which the wait for the display leaves alone, ends it as it
// ends any program.
struct Freeze {
    const char* name;
    int signal;         // 0: none sent
    const char* status; // how it ends
    bool line;          // with the line that says the display did not answer
    // Held stopped (a debugger, Ctrl+Z) while one of the watch's ticks falls due, and sent the
    // signal then, while that tick still waits to be handled.
    bool withATick = false;
};

void PrintTo(const Freeze& f, std::ostream* os) {
    *os << f.name;
}

class FrozenDisplay : public ::testing::TestWithParam<Freeze> {};

TEST_P(FrozenDisplay, EndsTheProgram) {
    const Freeze f = GetParam();
    PrivateDisplay server;
    std::string error;
    ASSERT_TRUE(server.start(&error)) << error;
    const std::string display = std::getenv("DISPLAY"); // start() pointed it at the server
    Child run({{SWARM_BINARY}, {}});
    ASSERT_FALSE(run.waitForWindow(display, timeout).empty()) << run.errors();
    ASSERT_TRUE(run.waitForOutput(worldCreated, timeout)) << run.errors();
    server.freeze();
    // Long enough for the next frame to meet the frozen server, well inside its 10 seconds
    // (and about when the watch's first tick comes: a SIGALRM then is not taken for it).
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (f.withATick) {
        run.signal(SIGSTOP);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    const auto sent = std::chrono::steady_clock::now();
    if (f.signal != 0) {
        run.signal(f.signal);
    }
    if (f.withATick) {
        run.signal(SIGCONT);
    }
    const std::optional<int> status = run.waitForExit(timeout);
    const double waited = Seconds(std::chrono::steady_clock::now() - sent).count();
    server.thaw();
    ASSERT_TRUE(status) << "still running with the display frozen";
    EXPECT_EQ(describeStatus(*status), f.status) << run.errors();
    const std::string said =
        "stage: the display " + display + " did not answer " +
        (f.signal != 0 ? std::string("after ") + f.name : std::string("within 10 seconds"));
    EXPECT_EQ(run.errors(), f.line ? said + "\n" : "");
    EXPECT_EQ(run.output(), worldCreated);
    if (f.signal != 0) {
        EXPECT_LT(waited, fewSeconds);
    } else {
        EXPECT_GE(waited, 8.0) << "it did not wait for the display's 10 seconds";
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, FrozenDisplay,
                         ::testing::Values(Freeze{"SIGTERM", SIGTERM, "exit status 1", true},
                                           Freeze{"SIGINT", SIGINT, "exit status 1", true},
                                           Freeze{"SIGHUP", SIGHUP, "exit status 1", true},
                                           Freeze{"SIGQUIT", SIGQUIT, "exit status 1", true},
                                           Freeze{"SIGABRT", SIGABRT, "exit status 1", true},
                                           Freeze{"none", 0, "exit status 1", true},
                                           Freeze{"SIGALRM", SIGALRM, "killed by SIGALRM", false},
                                           Freeze{"SIGALRM_with_a_tick", SIGALRM,
                                                  "killed by SIGALRM", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Environments it runs in -----------------------------------------------------------------

struct Runs {
    const char* name;
    Env env;
    Stream out = Stream::Captured;
    Stream err = Stream::Captured;
};

void PrintTo(const Runs& r, std::ostream* os) {
    *os << r.name;
}

class RunsAnyway : public ::testing::TestWithParam<Runs> {};

// Shown means running: the window appears after the first frame's update.
TEST_P(RunsAnyway, ShowsItsWindowAndEndsWith0OnSigterm) {
    const Runs r = GetParam();
    const char* displayName = std::getenv("DISPLAY");
    ASSERT_TRUE(displayName) << "needs a display";
    Child run({{SWARM_BINARY}, r.env, r.out, r.err});
    ASSERT_FALSE(run.waitForWindow(displayName, timeout).empty()) << "no window; stderr:\n"
                                                                  << run.errors();
    // A closed descriptor that the display connection took would carry log lines into the
    // X protocol stream.
    for (const auto& [stream, fd] : {std::pair{r.out, 1}, std::pair{r.err, 2}}) {
        if (stream == Stream::Closed) {
            EXPECT_FALSE(run.descriptorIsSocket(fd)) << "descriptor " << fd << " is a socket";
        }
    }
    run.signal(SIGTERM);
    const std::optional<int> status = run.waitForExit(timeout);
    ASSERT_TRUE(status) << "still running after SIGTERM";
    EXPECT_EQ(describeStatus(*status), "exit status 0") << run.errors();
    if (r.out == Stream::Captured) {
        EXPECT_EQ(run.output(), worldCreated);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Environments, RunsAnyway,
    ::testing::Values(Runs{"gl_2_1_offered", {{"MESA_GL_VERSION_OVERRIDE", "2.1"}}},
                      Runs{"gl_3_3_compatibility_offered",
                           {{"MESA_GL_VERSION_OVERRIDE", "3.3COMPAT"}}},
                      Runs{"software_rendering", {{"LIBGL_ALWAYS_SOFTWARE", "1"}}},
                      // These used to hang: the display connection took the closed descriptor,
                      // and the log lines went into the X protocol stream.
                      Runs{"stdout_closed", {}, Stream::Closed},
                      Runs{"stderr_closed", {}, Stream::Captured, Stream::Closed},
                      Runs{"stdout_and_stderr_closed", {}, Stream::Closed, Stream::Closed},
                      // This one used to die of SIGPIPE at the first log line.
                      Runs{"log_reader_gone", {}, Stream::ReaderGone}),
    [](const auto& info) { return std::string(info.param.name); });

// --- A healthy display, for a long while -----------------------------------------------------

// The watch over the display's calls leaves nothing behind: the program runs past its 10
// seconds, and SIGALRM ends it as it ends any program.
class HealthyDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::getenv("DISPLAY")) << "needs a display";
        ASSERT_TRUE(run.started());
        ASSERT_FALSE(run.waitForWindow(std::getenv("DISPLAY"), timeout).empty()) << run.errors();
    }
    Child run{{{SWARM_BINARY}, {}}};
};

TEST_F(HealthyDisplay, TheProgramRunsPastTheDisplaysTenSeconds) {
    EXPECT_FALSE(run.waitForExit(Seconds(12))) << run.errors();
    run.signal(SIGTERM);
    const std::optional<int> status = run.waitForExit(timeout);
    ASSERT_TRUE(status) << "still running after SIGTERM";
    EXPECT_EQ(describeStatus(*status), "exit status 0") << run.errors();
    EXPECT_EQ(run.errors(), "");
}

TEST_F(HealthyDisplay, SigalrmEndsItAsItEndsAnyProgram) {
    run.signal(SIGALRM);
    const std::optional<int> status = run.waitForExit(timeout);
    ASSERT_TRUE(status) << "still running after SIGALRM";
    EXPECT_EQ(describeStatus(*status), "killed by SIGALRM") << run.errors();
}

} // namespace
