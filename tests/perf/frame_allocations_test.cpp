// Once the swarm has settled, a frame (update, draw, swap, poll) allocates nothing per body:
// the sketch, the bridge and stage only reuse storage they have grown. Counted with the
// global operator new replaced, which is what this project's C++ allocates through; Box2D
// and Mesa allocate with malloc, their own storage, and are not counted.
#include "SwarmApp.h"
#include "alloc_counter.h"
#include "stage/app.h"
#include "stage/input.h"
#include "stage/utils.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

constexpr float pointerX = 640.0f;
constexpr float pointerY = 360.0f;
constexpr int settleFrames = 150;
constexpr int countedFrames = 30;

class FrameAllocations : public ::testing::Test {
protected:
    void SetUp() override {
        stage::WindowSettings settings;
        settings.visible = false;
        settings.verticalSync = false;
        std::string error;
        ASSERT_TRUE(stage::createWindow(settings, &error)) << error;
        stage::resetInput();
        stage::seedRandom(20240611);
        app = std::make_shared<SwarmApp>();
        stage::startApp(app);
        stage::notifyMouseMoved(pointerX, pointerY);
    }

    void TearDown() override {
        stage::finishApp();
        app.reset(); // the rectangles' meshes release their buffers while the context lives
        stage::destroyWindow();
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(stage::stepApp());
        }
    }

    /// Grows the swarm the way a user does: one body a frame through the keys, alternately
    /// a circle and a rectangle, at a pointer going round the resting point; then it settles
    /// with the pointer at rest.
    void grow(int bodies) {
        for (int i = 0; i < bodies; ++i) {
            const double turn = 2.0 * stage::pi * i / 240.0;
            stage::notifyMouseMoved(std::round(pointerX + 120.0 * std::cos(turn)),
                                    std::round(pointerY + 120.0 * std::sin(turn)));
            const int key = i % 2 == 0 ? 'c' : 'b';
            stage::notifyKeyPressed(key);
            stage::notifyKeyReleased(key);
            frames(1);
        }
        stage::notifyMouseMoved(pointerX, pointerY);
        frames(settleFrames);
    }

    int bodies() const {
        return static_cast<int>(app->getCircles().size() + app->getRects().size());
    }

    /// Allocations during `countedFrames` frames.
    std::size_t countFrames() {
        alloc::Scope scope;
        frames(countedFrames);
        return scope.allocations();
    }

    std::shared_ptr<SwarmApp> app;
};

TEST_F(FrameAllocations, DoNotGrowWithTheNumberOfBodies) {
    grow(0);
    const int fewBodies = bodies();
    const std::size_t few = countFrames();

    grow(400);
    const int manyBodies = bodies();
    ASSERT_EQ(manyBodies, fewBodies + 400);
    const std::size_t many = countFrames();
    RecordProperty("allocations_per_frame_few", std::to_string(few / countedFrames));
    RecordProperty("allocations_per_frame_many", std::to_string(many / countedFrames));

    // The overlay's text is built anew each frame, so a counter that sees nothing is broken.
    EXPECT_GT(few, 0u);
    // Less than one allocation per body and frame even with the fewest bodies.
    EXPECT_LT(few, static_cast<std::size_t>(countedFrames * fewBodies))
        << few << " allocations in " << countedFrames << " frames of " << fewBodies << " bodies";
    // One allocation a frame of slack: the overlay's numbers change length (the frame rate
    // above all), and its string may need one more growth.
    EXPECT_LE(many, few + countedFrames)
        << few << " allocations in " << countedFrames << " frames of " << fewBodies << " bodies, "
        << many << " with " << manyBodies;
}

} // namespace
