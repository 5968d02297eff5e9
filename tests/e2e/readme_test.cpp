// The README's first command as a new user runs it: read out of README.md, so that the two
// cannot drift apart, and given to a shell in the project's root on the test command's display.
// It installs what is missing, builds the program and runs it: the window shows 200 bodies, and
// SIGTERM ends it with status 0.
#include "x_session.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#ifndef SWARM_SOURCE_DIR
#error "SWARM_SOURCE_DIR must name the project's root"
#endif

namespace {

// The first line of the README's first fenced block, as it stands; empty if there is none.
std::string firstCommand() {
    std::ifstream in(std::string(SWARM_SOURCE_DIR) + "/README.md");
    bool inBlock = false;
    for (std::string line; std::getline(in, line);) {
        const bool fence = line.rfind("```", 0) == 0;
        if (inBlock) {
            return fence ? "" : line;
        }
        inBlock = fence;
    }
    return {};
}

// The last lines of a program's output, for a failure message.
std::string tail(const std::string& text, std::size_t lines = 30) {
    std::size_t start = text.size();
    for (std::size_t n = 0; n <= lines; ++n) {
        if (start == 0 || (start = text.rfind('\n', start - 1)) == std::string::npos) {
            return text;
        }
    }
    return text.substr(start + 1);
}

TEST(ReadmeFirstCommand, BuildsAndShowsTheWindowWith200BodiesAndEndsWith0OnSigterm) {
    const std::string command = firstCommand();
    ASSERT_FALSE(command.empty()) << "README.md starts with no fenced block of commands";
    const char* display = std::getenv("DISPLAY");
    const XServer server(display ? display : "");
    ASSERT_TRUE(server.running()) << server.failure() << " (scripts/test.sh gives the tests one)";

    SwarmRun run(server, {"bash", "-c", command}, SWARM_SOURCE_DIR);
    auto output = [&] {
        return "standard output, last lines:\n" + tail(run.standardOutput()) +
               "\nstandard error, last lines:\n" + tail(run.standardError());
    };
    // The build comes first. The window may be any process's of the command's group (found by
    // the program's window class), so that a script that does not exec the program fails here
    // at once rather than at the time-out.
    pid_t shownBy = -1;
    waitUntil(
        [&] {
            std::istringstream ids(
                server.run("xdotool search --onlyvisible --class '^" SWARM_WINDOW_CLASS "$'"));
            for (std::string id; ids >> id;) {
                const pid_t owner = std::atoi(server.run("xdotool getwindowpid " + id).c_str());
                if (owner > 0 && ::getpgid(owner) == run.processId()) {
                    shownBy = owner;
                }
            }
            return shownBy > 0 || run.ended();
        },
        Seconds(900), Seconds(0.5));
    ASSERT_GT(shownBy, 0) << "`" << command << "` showed no window\n" << output();
    // bash runs a lone command in its own process, which the script replaces with the program.
    ASSERT_EQ(shownBy, run.processId())
        << "the window is a child's of the command: a signal to the command would not reach it";
    ASSERT_FALSE(run.waitForWindow(Seconds(5)).empty());

    std::vector<std::string> overlay;
    EXPECT_TRUE(run.waitForBodies(200, Seconds(30), overlay)) << "the overlay reads:\n"
                                                              << join(overlay);

    run.signal(SIGTERM);
    const std::optional<int> status = run.waitForExit(Seconds(15));
    ASSERT_TRUE(status) << "still running 15 s after SIGTERM";
    ASSERT_TRUE(WIFEXITED(*status)) << "killed by signal " << WTERMSIG(*status) << "\n" << output();
    EXPECT_EQ(WEXITSTATUS(*status), 0) << output();
}

} // namespace
