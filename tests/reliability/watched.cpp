/*
 * Judges one run of the child process from its exit status and two captured streams, and returns
 * at the first check that fails, with captured output in the message. The order matters: the
 * status is decoded only once there is one, and the counts are parsed only once the closing line
 * has matched.
 */
#include "watched.h"

#include <algorithm>
#include <regex>
#include <sys/wait.h>
#include <vector>

namespace {

std::string joined(const std::string& out, const std::string& err) {
    return "standard output:\n" + out + "standard error:\n" + err;
}

} // namespace

::testing::AssertionResult endedCleanly(Child& run, int frames, const std::string& before,
                                        Seconds timeout) {
    const std::optional<int> status = run.waitForExit(timeout);
    const std::string out = run.output(), err = run.errors();
    if (!status) {
        return ::testing::AssertionFailure() << "still running\n" << joined(out, err);
    }
    // WEXITSTATUS means something only after a normal exit, so a death by signal fails on the
    // first half.
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        return ::testing::AssertionFailure() << describeStatus(*status) << "\n" << joined(out, err);
    }
    if (!err.empty()) {
        return ::testing::AssertionFailure() << "complaints\n" << joined(out, err);
    }
    std::smatch m;
    // The minus sign admits -1, the count the program starts with, which then fails as a wrong
    // number of bodies.
    if (!std::regex_search(out, m,
                           std::regex("watched: frames (\\d+), bodies at exit (-?\\d+), "
                                      "sketch released (yes|no)"))) {
        return ::testing::AssertionFailure() << "no closing line\n" << out;
    }
    const int drawn = std::stoi(m[1]), bodies = std::stoi(m[2]);
    if (m[3] != "yes") {
        return ::testing::AssertionFailure() << "the sketch outlived the run\n" << out;
    }
    // With 5, only 5 drawn frames pass; someFrames refuses just 0; anyFrames accepts 0 too.
    if (frames >= 0 ? drawn != frames : frames == someFrames && drawn == 0) {
        return ::testing::AssertionFailure()
               << drawn << " frames drawn, expected "
               << (frames >= 0 ? std::to_string(frames) : "some") << "\n"
               << out;
    }
    if (bodies != 200) {
        return ::testing::AssertionFailure() << bodies << " bodies at the exit\n" << out;
    }
    const std::vector<std::string> lines = linesOf(out);
    // Release lines ahead of `before` go uncounted: 3 bodies released too early leave 197 against
    // 200.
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
    // Looks through the whole output, including what precedes `before`.
    if (out.find("middle of a step") != std::string::npos) {
        return ::testing::AssertionFailure() << "a body was left to the world\n" << out;
    }
    return ::testing::AssertionSuccess();
}
