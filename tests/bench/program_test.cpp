// The real swarm-bench, started as a user starts it. It grows its scenes in a child process
// with a hidden window, then restores each in a fresh sketch for every case: a scene must
// come back whole, and without a display the child's reason has to reach the user as one
// line and a failing status, not as a crash of the parent reading it as a scene.
#include "child.h"

#include <gtest/gtest.h>

#ifndef SWARM_BENCH_BINARY
#error "SWARM_BENCH_BINARY must name swarm-bench"
#endif

namespace {

const Seconds timeout(120);

TEST(Bench, RestoresAGrownSwarmAndTimesIt) {
    // 400 bodies: restored body by body, more than a step makes of those pressed for.
    Child run({{SWARM_BENCH_BINARY, "--sizes=200,400", "--benchmark_filter=Update/400",
                "--benchmark_repetitions=1"},
               {}});
    ASSERT_TRUE(run.started());
    const std::optional<int> status = run.waitForExit(timeout);
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(describeStatus(*status), "exit status 0") << run.errors();
    EXPECT_NE(run.output().find("Update/400/"), std::string::npos) << run.output();
    EXPECT_EQ(run.output().find("ERROR OCCURRED"), std::string::npos) << run.output();
    // The sketch restored and the bare engine's copy of the scene are the same swarm: both
    // given the saved poses, both stepping them alike.
    EXPECT_NE(run.output().find("frames at N = 200: yes"), std::string::npos) << run.output();
}

TEST(BenchWithoutADisplay, EndsWithTheReasonAndStatus1) {
    Child run({{SWARM_BENCH_BINARY, "--sizes=200,400", "--benchmark_repetitions=1"},
               {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}});
    ASSERT_TRUE(run.started());
    const std::optional<int> status = run.waitForExit(timeout);
    ASSERT_TRUE(status) << "still running";
    const std::string err = run.errors();
    EXPECT_EQ(describeStatus(*status), "exit status 1") << err;
    const std::vector<std::string> lines = linesOf(err);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("swarm-bench: no display: ", 0), 0u) << err;
}

} // namespace
