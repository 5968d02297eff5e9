// swarm-bench where the outside world fails it: it grows its scenes in a child process with a
// hidden window, and without a display that child's reason has to reach the user as one line
// and a failing status, not as a crash of the parent reading it as a scene.
#include "child.h"

#include <gtest/gtest.h>

#ifndef SWARM_BENCH_BINARY
#error "SWARM_BENCH_BINARY must name swarm-bench"
#endif

namespace {

TEST(BenchWithoutADisplay, EndsWithTheReasonAndStatus1) {
    Child run({{SWARM_BENCH_BINARY, "--sizes=200,400", "--benchmark_repetitions=1"},
               {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}});
    ASSERT_TRUE(run.started());
    const std::optional<int> status = run.waitForExit(Seconds(60));
    ASSERT_TRUE(status) << "still running";
    const std::string err = run.errors();
    EXPECT_EQ(describeStatus(*status), "exit status 1") << err;
    const std::vector<std::string> lines = linesOf(err);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("swarm-bench: no display: ", 0), 0u) << err;
}

} // namespace
