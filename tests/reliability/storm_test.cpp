// The real sketch in a hidden window under what a desktop user's hands and window system can
// throw at it, delivered through stage's event path (stage::notify*) with frames in between,
// as the window system's callbacks deliver input between one frame and the next.
#include "sketch_fixture.h"
#include "stage/app.h"
#include "stage/events.h"
#include "stage/input.h"
#include "world_check.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

namespace {

// Without multisampling: what is on the screen does not matter to these storms, and Mesa's
// software rasteriser would spend most of the run filling samples.
class Storm : public SketchTest {
protected:
    void SetUp() override {
        open(1280, 720, 0);
        stage::setVerticalSync(false);
    }

    /// A key typed: its press, then its release.
    static void type(int key) {
        stage::notifyKeyPressed(key);
        stage::notifyKeyReleased(key);
    }

    /// Runs `count` frames; false as soon as one says the app should end.
    static bool frames(int count) {
        for (int i = 0; i < count; ++i) {
            if (!stage::stepApp()) {
                return false;
            }
        }
        return true;
    }

    /// The overlay's six lines as the next frame draws them.
    std::vector<std::string> overlay() {
        return readBitmapText(drawAndRead(), 30, 30, 6, 0x444342);
    }

    std::size_t bodies() const {
        return static_cast<std::size_t>(app->getPhysics().getBodyCount());
    }
};

// --- Keys and the pointer --------------------------------------------------------------------

TEST_F(Storm, TenThousandKeysAndFarPointerMovesAddOneBodyPerCOrBAndKeepTheWorldFinite) {
    struct Weighted {
        int key;
        double weight;
    };
    const std::vector<Weighted> keys = {
        {'c', 2},
        {'b', 2},
        {'t', 0.25},
        {'C', 5},
        {'B', 5},
        {'T', 5},
        {'a', 4},
        {'x', 4},
        {' ', 4},
        {'0', 4},
        {0xE9, 2}, // é, as a Latin-1 layout types it
        {stage::KeyReturn, 3},
        {stage::KeyTab, 3},
        {stage::KeyBackspace, 3},
        {stage::KeyDelete, 3},
        {stage::KeyF1 + 11, 3},
        {stage::KeyLeft, 3},
        {stage::KeyInsert, 3},
        // Values no keyboard should give, which a confused input method might.
        {0, 1},
        {-1, 1},
        {0x10FFFF, 1},
        {std::numeric_limits<int>::min(), 1},
        {std::numeric_limits<int>::max(), 1},
    };
    std::vector<double> weights;
    for (const Weighted& k : keys) {
        weights.push_back(k.weight);
    }
    std::discrete_distribution<std::size_t> pickKey(weights.begin(), weights.end());
    // Far outside the window on every side, and back.
    const std::vector<stage::Vec2f> far = {{1e6f, 360.0f},  {-1e6f, 360.0f}, {640.0f, 1e6f},
                                           {640.0f, -1e6f}, {1e6f, 1e6f},    {-1e6f, -1e6f}};
    std::uniform_real_distribution<float> inX(0.0f, 1280.0f), inY(0.0f, 720.0f);
    std::uniform_int_distribution<std::size_t> pickFar(0, far.size() - 1);
    std::bernoulli_distribution goFar(0.3);
    std::mt19937 rng(20240612);

    constexpr int events = 10000;
    constexpr int eventsPerFrame = 20;
    int added = 0, circles = 0, rects = 0, toggles = 0;
    for (int i = 0; i < events; ++i) {
        const stage::Vec2f p = goFar(rng) ? far[pickFar(rng)] : stage::Vec2f(inX(rng), inY(rng));
        stage::notifyMouseMoved(p.x, p.y);
        // Now and then a button held for a while, so that moves arrive as drags.
        if (i % 50 == 0) {
            stage::notifyMousePressed(p.x, p.y, stage::MouseButtonLeft);
        } else if (i % 50 == 25) {
            stage::notifyMouseReleased(p.x, p.y, stage::MouseButtonLeft);
        }
        const int key = keys[pickKey(rng)].key;
        type(key);
        circles += key == 'c';
        rects += key == 'b';
        toggles += key == 't';
        if ((i + 1) % eventsPerFrame == 0) {
            ASSERT_TRUE(frames(1)) << "the loop ended after event " << i;
        }
        if ((i + 1) % 1000 == 0) {
            ASSERT_TRUE(worldIsFinite(*app)) << "after event " << i;
        }
        added = circles + rects;
        // A frame's step takes in a few new bodies; the rest come in the next updates.
        ASSERT_EQ(bodies() + app->getBodiesToCome(), 200u + static_cast<std::size_t>(added))
            << "after event " << i;
    }
    stage::notifyMouseReleased(640.0f, 360.0f, stage::MouseButtonLeft);
    ASSERT_TRUE(frames(60));

    EXPECT_EQ(app->getCircles().size(), 100u + static_cast<std::size_t>(circles));
    EXPECT_EQ(app->getRects().size(), 100u + static_cast<std::size_t>(rects));
    EXPECT_EQ(bodies(), 200u + static_cast<std::size_t>(added));
    EXPECT_TRUE(worldIsFinite(*app));
    EXPECT_EQ(stage::getWindowMode(),
              toggles % 2 ? stage::WindowMode::Fullscreen : stage::WindowMode::Windowed);
    std::printf("input storm: %d key events (%d c, %d b, %d t), %d frames, %zu bodies\n", events,
                circles, rects, toggles, events / eventsPerFrame + 60, bodies());
}

struct HostilePoint {
    const char* name;
    float value;
};

void PrintTo(const HostilePoint& p, std::ostream* os) {
    *os << p.name;
}

class StormAtPoint : public Storm, public ::testing::WithParamInterface<HostilePoint> {};

// A window system hands over doubles; squeezed into floats they may be anything at all.
TEST_P(StormAtPoint, BodiesAddedAndPulledThereStayFinite) {
    const float v = GetParam().value;
    stage::notifyMouseMoved(v, v);
    type('c');
    type('b');
    stage::notifyMousePressed(v, -v, stage::MouseButtonLeft);
    type('c');
    stage::notifyMouseDragged(-v, v, stage::MouseButtonLeft);
    type('b');
    stage::notifyMouseReleased(v, v, stage::MouseButtonLeft);
    ASSERT_TRUE(frames(60));
    EXPECT_EQ(bodies(), 204u);
    EXPECT_TRUE(worldIsFinite(*app));

    // And back in the window, the swarm gathers again.
    stage::notifyMouseMoved(640.0f, 360.0f);
    ASSERT_TRUE(frames(30));
    EXPECT_TRUE(worldIsFinite(*app));
}

INSTANTIATE_TEST_SUITE_P(
    Values, StormAtPoint,
    ::testing::Values(HostilePoint{"NaN", std::numeric_limits<float>::quiet_NaN()},
                      HostilePoint{"infinity", std::numeric_limits<float>::infinity()},
                      HostilePoint{"minus_infinity", -std::numeric_limits<float>::infinity()},
                      HostilePoint{"largest_float", std::numeric_limits<float>::max()},
                      HostilePoint{"beyond_int", 3e9f}, HostilePoint{"million", 1e6f},
                      HostilePoint{"minus_million", -1e6f},
                      HostilePoint{"denormal", std::numeric_limits<float>::denorm_min()},
                      HostilePoint{"minus_zero", -0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The window ------------------------------------------------------------------------------

// The window as the real program makes it, with 4 samples of multisampling.
class WindowStorm : public Storm {
protected:
    void SetUp() override {
        SketchTest::SetUp();
        stage::setVerticalSync(false);
    }
};

TEST_F(WindowStorm, THundredTimesEndsWindowedAt1280x720WhereItStarted) {
    for (int i = 1; i <= 100; ++i) {
        type('t');
        ASSERT_TRUE(frames(1)) << "after press " << i;
        const bool full = i % 2 == 1;
        ASSERT_EQ(stage::getWindowMode(),
                  full ? stage::WindowMode::Fullscreen : stage::WindowMode::Windowed)
            << "after press " << i;
        ASSERT_GT(stage::getWidth(), 0);
        ASSERT_GT(stage::getHeight(), 0);
        if (!full) {
            ASSERT_EQ(stage::getWidth(), 1280) << "after press " << i;
            ASSERT_EQ(stage::getHeight(), 720) << "after press " << i;
        }
    }
    EXPECT_EQ(bodies(), 200u);
    EXPECT_TRUE(worldIsFinite(*app));
    const std::vector<std::string> lines = overlay();
    EXPECT_EQ(lines[0], "Press [c] for circles");
    EXPECT_EQ(lines[2], "Total Bodies: 200");
}

struct Shape {
    int width, height;
};

TEST_F(WindowStorm, ResizedFrom1x1ToTheLargestWindowAndBackTheLoopRunsOn) {
    // 32767 x 32767, the largest X window, once made Mesa's software swap abort inside xcb.
    const std::vector<Shape> shapes = {{1, 1},         {1, 720}, {1280, 1},  {2561, 1441},
                                       {32767, 32767}, {1, 1},   {1280, 720}};
    for (const Shape& s : shapes) {
        stage::setWindowShape(s.width, s.height);
        EXPECT_EQ(stage::getWidth(), s.width);
        EXPECT_EQ(stage::getHeight(), s.height);
        ASSERT_TRUE(frames(30)) << s.width << " x " << s.height;
        ASSERT_TRUE(worldIsFinite(*app)) << s.width << " x " << s.height;
    }
    EXPECT_EQ(bodies(), 200u);
    const std::vector<std::string> lines = overlay();
    EXPECT_EQ(lines[0], "Press [c] for circles");
    EXPECT_EQ(lines[2], "Total Bodies: 200");
}

TEST_F(WindowStorm, MinimisedToNothingTheWorldMovesOnUndrawnAndIsDrawnAgainOnRestore) {
    int draws = 0;
    const int listener =
        stage::events().draw.add([&](stage::EventArgs&) { ++draws; }, stage::PriorityEarly);
    ASSERT_TRUE(frames(10));
    EXPECT_EQ(draws, 10);

    // What a minimised window reports on systems that shrink its framebuffer to nothing.
    stage::iconifyWindow();
    stage::notifyWindowResized(0, 0);
    EXPECT_EQ(stage::getWidth(), 0);
    EXPECT_EQ(stage::getHeight(), 0);
    const stage::Vec2f before = app->getCircles()[0]->getPosition();
    ASSERT_TRUE(frames(120));
    EXPECT_EQ(draws, 10) << "drawn with no pixels to draw into";
    const stage::Vec2f after = app->getCircles()[0]->getPosition();
    EXPECT_NE(before.x - after.x, 0.0f) << "the world stood still while minimised";
    EXPECT_TRUE(worldIsFinite(*app));

    stage::restoreWindow();
    stage::notifyWindowResized(1280, 720);
    ASSERT_TRUE(frames(10));
    EXPECT_EQ(draws, 20);
    stage::events().draw.remove(listener);
    const std::vector<std::string> lines = overlay();
    EXPECT_EQ(lines[0], "Press [c] for circles");
    EXPECT_EQ(lines[2], "Total Bodies: 200");
}

} // namespace
