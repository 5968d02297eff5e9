// The real program in a hostile process environment. Without a display, or where the display
// refuses an OpenGL 2.1 context, it ends at once with one clear line on standard error and
// status 1; where Mesa is told to offer 2.1 or more it runs. Started with its standard streams
// closed, or with a log reader that has gone, it runs as ever. A display that never answers,
// or a termination signal while it waits for one, ends it with one line and status 1 too.
#include "child.h"

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <gtest/gtest.h>
#include <poll.h>
#include <private_display.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef SWARM_BINARY
#error "SWARM_BINARY must name the real program"
#endif

namespace {

using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

const Seconds timeout(30);
const std::string worldCreated = "[notice ] PhysicsWorld:: - world created -\n";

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
        Refusal{"empty_display", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", std::nullopt}}, noDisplay},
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

// An X display that takes connections and never answers them. Its socket is in the abstract
// namespace, where Xlib looks first, so that no file is left behind.
class SilentDisplay {
public:
    SilentDisplay() {
        for (int n = 7000 + ::getpid() % 1000; n < 9000 && number < 0; ++n) {
            listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
            path.copy(address.sun_path + 1, sizeof address.sun_path - 2);
            const auto length =
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
            if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                ::listen(listener, 4) == 0) {
                number = n;
            } else {
                ::close(listener);
                listener = -1;
            }
        }
    }
    ~SilentDisplay() {
        for (int fd : {client, listener}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    SilentDisplay(const SilentDisplay&) = delete;
    SilentDisplay& operator=(const SilentDisplay&) = delete;

    bool listening() const { return number >= 0; }
    std::string name() const { return ":" + std::to_string(number); }

    /// Waits until a client has connected and sent its greeting (the 12 bytes that open the X
    /// protocol): from then on it waits for the server's.
    bool clientWaiting(Seconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::size_t greeted = 0;
        while (greeted < 12 && std::chrono::steady_clock::now() < deadline) {
            pollfd wait{client >= 0 ? client : listener, POLLIN, 0};
            if (::poll(&wait, 1, 100) <= 0) {
                continue;
            }
            if (client < 0) {
                client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                continue;
            }
            char bytes[64];
            const ssize_t got = ::read(client, bytes, sizeof bytes);
            if (got <= 0) {
                return false;
            }
            greeted += static_cast<std::size_t>(got);
        }
        return greeted >= 12;
    }

private:
    int listener = -1;
    int client = -1;
    int number = -1;
};

// Waiting on the display, no loop runs to take a termination signal: the signal itself ends
// the program, at once, as a display that cannot be reached does.
TEST(SilentDisplay, ATerminationSignalWhileWaitingForItEndsWithOneLineAndStatus1) {
    const struct {
        int number;
        const char* name;
    } signals[] = {{SIGTERM, "SIGTERM"},
                   {SIGINT, "SIGINT"},
                   {SIGHUP, "SIGHUP"},
                   {SIGQUIT, "SIGQUIT"},
                   {SIGABRT, "SIGABRT"}};
    for (const auto& s : signals) {
        SCOPED_TRACE(s.name);
        SilentDisplay display;
        ASSERT_TRUE(display.listening());
        Child run({{SWARM_BINARY}, {{"DISPLAY", display.name()}}});
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(display.clientWaiting(timeout)) << run.errors();
        run.signal(s.number);
        EXPECT_TRUE(refusedInOneLine(run,
                                     std::string(noDisplay) + s.name +
                                         " while waiting for the display " + display.name() +
                                         " to answer",
                                     false));
    }
}

TEST(SilentDisplay, OneThatHasNotAnsweredAfterTenSecondsEndsItWithOneLineAndStatus1) {
    SilentDisplay display;
    ASSERT_TRUE(display.listening());
    Child run({{SWARM_BINARY}, {{"DISPLAY", display.name()}}});
    ASSERT_TRUE(run.started());
    EXPECT_TRUE(refusedInOneLine(run,
                                 std::string(noDisplay) + "the display " + display.name() +
                                     " did not answer within 10 seconds",
                                 false));
}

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

} // namespace
