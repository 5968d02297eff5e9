// A long run of the real sketch in a hidden window, unpaced (vertical sync off): the bodies
// grow to 500 through the key path, the pointer travels a path and a button is held now and
// then, and the process must hold no more memory at the end than after the first frames.
//
// Every frame is the real loop's (update, draw, swap, poll), but the window is small and
// without multisampling: Mesa's software rasteriser fills 1280 x 720 with 4 samples at some
// 45 frames a second on two cores, which would make this run take seven minutes.
#include "sketch_fixture.h"
#include "stage/app.h"
#include "stage/input.h"
#include "world_check.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>

namespace {

class Soak : public SketchTest {
protected:
    void SetUp() override {
        // glibc gives each thread that starts allocating an arena of its own, and Mesa starts
        // helper threads (its shader cache's among them) when it first needs them: a step of
        // about a megabyte whose moment depends on the machine's load, not on what the
        // program holds. One arena and no shader cache, set before the window and its GL
        // context exist, keep the measure to the program's own memory.
        mallopt(M_ARENA_MAX, 1);
        ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        open(160, 90, 0);
    }
};

TEST_F(Soak, TwentyThousandFramesWith500BodiesHoldSteadyMemoryAndFiniteBodies) {
    constexpr int frames = 20000;
    // Memory is measured from here on, after the second press: the first presses pack the
    // swarm tightly for the first time, and what that first needs is no leak.
    constexpr int settled = 8000;
    constexpr int growEvery = 5;    // one key each fifth frame ...
    constexpr int growUntil = 1500; // ... until 300 bodies are added
    stage::setVerticalSync(false);

    std::size_t early = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        // A Lissajous path over what a 1280 x 720 window would show, which crosses the swarm
        // and drags it along.
        const float x = 640.0f + 520.0f * std::sin(0.0071f * static_cast<float>(f));
        const float y = 360.0f + 300.0f * std::sin(0.0113f * static_cast<float>(f));
        stage::notifyMouseMoved(x, y);
        if (f % 4000 == 3000) {
            stage::notifyMousePressed(x, y, stage::MouseButtonLeft);
        } else if (f % 4000 == 3600) {
            stage::notifyMouseReleased(x, y, stage::MouseButtonLeft);
        }
        if (f < growUntil && f % growEvery == 0) {
            const int key = (f / growEvery) % 2 ? 'b' : 'c';
            stage::notifyKeyPressed(key);
            stage::notifyKeyReleased(key);
        }
        ASSERT_TRUE(stage::stepApp()) << "the loop ended at frame " << f;
        if (f + 1 == settled) {
            ASSERT_EQ(app->getPhysics().getBodyCount(), 500);
            early = residentBytes();
        }
        if ((f + 1) % 1000 == 0) {
            ASSERT_TRUE(worldIsFinite(*app)) << "after frame " << f + 1;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::size_t late = residentBytes();

    EXPECT_EQ(app->getCircles().size(), 250u);
    EXPECT_EQ(app->getRects().size(), 250u);
    EXPECT_EQ(app->getPhysics().getBodyCount(), 500);
    const double change =
        (static_cast<double>(late) - static_cast<double>(early)) / static_cast<double>(early);
    EXPECT_LT(std::fabs(change), 0.01) << "resident memory " << early << " bytes after frame "
                                       << settled << ", " << late << " after frame " << frames;
    std::printf("soak: %d frames in %.1f s (%.0f per second); resident %.1f MiB after frame %d, "
                "%.1f MiB after frame %d (%+.3f %%)\n",
                frames, seconds, frames / seconds, static_cast<double>(early) / (1 << 20), settled,
                static_cast<double>(late) / (1 << 20), frames, 100.0 * change);
}

} // namespace
