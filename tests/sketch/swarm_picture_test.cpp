// What the sketch draws, read back from the back buffer: the background, the overlay's text
// and where it may lie, and the stacking of circles, rectangles and text.
#include "sketch_fixture.h"
#include "stage/app.h"
#include "stage/input.h"

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int background = 0xFDEFC2;
constexpr int circleColor = 0xF6C738;
constexpr int rectColor = 0xBF2545;
constexpr int textColor = 0x444342;

// The overlay's block: its longest line is the 21 characters of "Press [c] for circles"; the
// first cell starts 11 pixels above the baseline at y = 30, the sixth line's cell ends 3
// below its baseline 5 x 13.6 further down.
constexpr int blockLeft = 30, blockTop = 19;
constexpr int blockRight = 30 + 21 * 8, blockBottom = 30 + 68 + 3;

// Before its first frame the sketch shows the meter's first reading, 60 until a second frame
// gives an interval to measure.
std::vector<std::string> expectedOverlay(int bodies) {
    return {"Press [c] for circles",
            "Press [b] for blocks",
            "Total Bodies: " + std::to_string(bodies),
            "Total Joints: 0",
            "",
            "FPS: 60.0"};
}

TEST_F(SketchTest, TheOverlayReadsKeysCountsAndFrameRateInItsColour) {
    const Picture picture = drawAndRead();
    EXPECT_EQ(readBitmapText(picture, 30, 30, 6, textColor), expectedOverlay(200));
}

// The rate of frames a known time apart: six frames with pauses of 40 ms between them, timed
// here. The meter reads the frames' five intervals over the span from the first frame's
// end to the last's, which lies between the span from the first frame's return to the last
// frame's call and the span from the first frame's call to the last frame's return.
TEST_F(SketchTest, TheFpsLineShowsTheRateOfTheFramesDrawnToOneDecimal) {
    using Clock = std::chrono::steady_clock;
    constexpr int frames = 6;
    const Clock::time_point firstCalled = Clock::now();
    ASSERT_TRUE(stage::stepApp());
    const Clock::time_point firstReturned = Clock::now();
    Clock::time_point lastCalled;
    for (int i = 1; i < frames; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        lastCalled = Clock::now();
        ASSERT_TRUE(stage::stepApp());
    }
    const Clock::time_point lastReturned = Clock::now();
    const auto rate = [](Clock::duration span) {
        return (frames - 1) / std::chrono::duration<double>(span).count();
    };
    const double slowest = rate(lastReturned - firstCalled);
    const double fastest = rate(lastCalled - firstReturned);

    const std::vector<std::string> overlay = readBitmapText(drawAndRead(), 30, 30, 6, textColor);
    ASSERT_EQ(overlay.size(), 6u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(overlay[5], m, std::regex("FPS: (\\d+\\.\\d)"))) << overlay[5];
    // The last digit is rounded.
    const double shown = std::stod(m[1]);
    EXPECT_GE(shown, slowest - 0.05);
    EXPECT_LE(shown, fastest + 0.05);
}

TEST_F(SketchTest, TheOverlayCountsEveryAddedBody) {
    for (int i = 0; i < 7; ++i) {
        stage::notifyKeyPressed('b');
    }
    stage::notifyKeyPressed('c');
    // More than a step takes in: the rest come in the updates that follow.
    for (int update = 0; update < 60 && app->getBodiesToCome() > 0; ++update) {
        app->update();
    }
    ASSERT_EQ(app->getBodiesToCome(), 0u);
    const Picture picture = drawAndRead();
    EXPECT_EQ(readBitmapText(picture, 30, 30, 6, textColor), expectedOverlay(208));
}

TEST_F(SketchTest, TextColourOnlyInsideTheBlockAndTheBackgroundWhereNothingIsDrawn) {
    const Picture picture = drawAndRead();
    const int inside = picture.countColor(textColor, blockLeft, blockTop, blockRight, blockBottom);
    EXPECT_GT(inside, 200);
    EXPECT_EQ(picture.countColor(textColor), inside) << "text-coloured pixels outside the block";

    // Everything lies in the block or in the crowd at (640, 360), whose largest body reaches
    // less than 20 pixels out (a rectangle's corner: 10 * sqrt(2)).
    int stray = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const bool inBlock =
                x >= blockLeft && x < blockRight && y >= blockTop && y < blockBottom;
            const bool inCrowd = std::abs(x - 640) <= 21 && std::abs(y - 360) <= 21;
            if (!inBlock && !inCrowd && picture.hexAt(x, y) != background) {
                ++stray;
            }
        }
    }
    EXPECT_EQ(stray, 0);
    EXPECT_EQ(picture.hexAt(0, 0), background);
    EXPECT_EQ(picture.hexAt(1279, 719), background);
    EXPECT_GT(picture.countColor(rectColor, 619, 339, 662, 382), 0);
}

TEST_F(SketchTest, TheOverlayLiesOnTopOfTheBodies) {
    // Bodies of both kinds right under the text of the first lines.
    for (std::size_t i = 0; i < 8; ++i) {
        app->getCircles()[i]->setPosition(40.0f + 20.0f * static_cast<float>(i), 26.0f);
        app->getRects()[i]->setPosition(50.0f + 20.0f * static_cast<float>(i), 40.0f);
    }
    const Picture picture = drawAndRead();
    EXPECT_GT(picture.countColor(circleColor, blockLeft, blockTop, blockRight, blockBottom), 50);
    EXPECT_GT(picture.countColor(rectColor, blockLeft, blockTop, blockRight, blockBottom), 50);
    EXPECT_EQ(readBitmapText(picture, 30, 30, 6, textColor), expectedOverlay(200));
}

TEST_F(SketchTest, RectanglesLieOverCirclesEvenOverALaterCircle) {
    // A rectangle first, then a circle at the same point: the circle still goes under.
    stage::notifyMouseMoved(400.0f, 500.0f);
    stage::notifyKeyPressed('b');
    stage::notifyKeyPressed('c');
    const Picture picture = drawAndRead();

    // Sides and radius are 14 to 20: the rectangle reaches at most 10 from its centre, the
    // circle at least 13 (its polygon's inner radius) straight down, away from its radius line.
    EXPECT_EQ(picture.hexAt(400, 500), rectColor);
    EXPECT_EQ(picture.hexAt(397, 503), rectColor);
    EXPECT_EQ(picture.hexAt(400, 512), circleColor);
    EXPECT_EQ(picture.hexAt(400, 488), circleColor);
}

} // namespace
