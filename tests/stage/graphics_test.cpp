// The renderer's style and matrix stacks, the screen view and the basic shapes. Stack and
// matrix bookkeeping is checked without GL; drawing is read back from a hidden window.
#include "gl_fixture.h"
#include "stage/graphics.h"
#include "stage/utils.h"

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using namespace stage;
using namespace gltest;

// --- The stacks, without a window -----------------------------------------------------------

class Stacks : public ::testing::Test {
protected:
    // The style belongs to the renderer and not to the fixture, so a colour or fill mode left
    // behind would reach the next test.
    void TearDown() override { resetStyle(); }
};

TEST_F(Stacks, PopStyleBringsBackColourFillBlendingAndResolution) {
    setColor(10, 20, 30, 40);
    noFill();
    enableAlphaBlending();
    setCircleResolution(7);
    // A copy, so the changes below do not alter what the final checks compare with.
    const Style saved = getStyle();

    pushStyle();
    setColor(200);
    fill();
    disableAlphaBlending();
    setCircleResolution(50);
    pushStyle(); // a nested level changes nothing outside it
    setColor(1);
    popStyle();
    // The inner pop must return to the middle level's 200, not to the colour saved by the outer
    // push.
    EXPECT_EQ(getStyle().color, Color(200.0f));
    popStyle();

    EXPECT_EQ(getStyle().color, saved.color);
    EXPECT_FALSE(getStyle().filled);
    EXPECT_TRUE(getStyle().blending);
    EXPECT_EQ(getStyle().circleResolution, 7);
    EXPECT_EQ(getStyleDepth(), 0);
}

TEST_F(Stacks, PopMatrixBringsBackTheMatrixExactly) {
    // Moves away from the starting matrix first, so that a pop that merely loaded a fixed matrix
    // would be noticed.
    translate(3, 4);
    const Matrix4 saved = getCurrentMatrix();
    pushMatrix();
    rotate(33);
    scale(2, 5);
    translate(-7, 1);
    popMatrix();
    // Compared without a tolerance: the pop has to bring back the stored matrix itself. Undoing
    // the rotation and scale by their inverses could leave rounding errors.
    EXPECT_EQ(getCurrentMatrix(), saved);
    EXPECT_EQ(getMatrixDepth(), 0);
}

/// One stack, driven through a value that each level records.
struct StackCase {
    const char* name;
    std::function<void()> push;
    std::function<void()> pop;
    std::function<int()> depth;
    std::function<void(int)> mark; // makes the current value `value`
    std::function<int()> read;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in its
// messages. Without it the raw bytes of the struct would be shown.
void PrintTo(const StackCase& c, std::ostream* out) {
    *out << c.name;
}

class StackLimits : public ::testing::TestWithParam<StackCase> {
protected:
    void TearDown() override { resetStyle(); }
};

// Fills a stack to its 32 levels, tries one push too many, unwinds it and tries one pop too many.
// The two refusals must each log one warning and leave the depth as it was.
TEST_P(StackLimits, PastTheDepthOrEmptyWarnsAndRefusesWithoutLosingLevels) {
    const StackCase& s = GetParam();
    LogCapture log;
    for (int i = 0; i < 32; ++i) {
        // Marking before the push stores the value i in level i, which the unwinding loop relies
        // on.
        s.mark(i);
        s.push();
    }
    EXPECT_EQ(s.depth(), 32);
    EXPECT_EQ(log.warnings(), 0);

    // The current value becomes 32, but the refused push saves it nowhere.
    s.mark(32);
    s.push(); // one too many
    EXPECT_EQ(log.warnings(), 1);
    EXPECT_EQ(s.depth(), 32);

    for (int i = 31; i >= 0; --i) {
        s.pop();
        // The first pop must therefore give 31 and not 32. A refused push that had written over
        // the top level would show up here.
        EXPECT_EQ(s.read(), i) << "level " << i << " was overwritten";
    }
    EXPECT_EQ(s.depth(), 0);
    EXPECT_EQ(log.warnings(), 1);

    s.pop(); // nothing to pop
    EXPECT_EQ(log.warnings(), 2);
    EXPECT_EQ(s.depth(), 0);
    // The last successful pop restored 0, and the refused one has to leave that in place.
    EXPECT_EQ(s.read(), 0) << "a refused pop changed the current value";
}

// Runs the same test on both stacks. The style case keeps its mark in the gray level and reads it
// back from red. The matrix case keeps it in element 12, the x translation: translate adds to what
// is there, so it moves by the difference, for example by 1 to go from 5 to 6. That gives the
// wanted x only while no rotation or scale is in force, and this test applies none.
INSTANTIATE_TEST_SUITE_P(
    , StackLimits,
    ::testing::Values(StackCase{"style", pushStyle, popStyle, getStyleDepth,
                                [](int v) { setColor(v); }, [] { return int(getStyle().color.r); }},
                      StackCase{"matrix", pushMatrix, popMatrix, getMatrixDepth,
                                [](int v) { translate(float(v) - getCurrentMatrix()[12], 0); },
                                [] { return int(std::lround(getCurrentMatrix()[12])); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Stacks, FrameEndReportsMissingPopsAndResetsToTheOutermostLevel) {
    LogCapture log;
    checkStacksAtFrameEnd();
    EXPECT_TRUE(log.lines.empty()) << "balanced stacks were reported";

    setColor(10);
    pushStyle();
    setColor(20);
    pushStyle();
    setColor(30);
    // Taken before the matrix push, so it is what the reset must return to.
    const Matrix4 before = getCurrentMatrix();
    pushMatrix();
    translate(5, 5);

    checkStacksAtFrameEnd();
    // Two style levels were left open, yet they make one warning: the report is for a stack and
    // not for a level.
    EXPECT_EQ(log.warnings(), 2); // one for each stack
    EXPECT_EQ(getStyleDepth(), 0);
    EXPECT_EQ(getMatrixDepth(), 0);
    // The colour in force before the first push. Undoing just the innermost level would give 20.
    EXPECT_EQ(getStyle().color, Color(10.0f));
    EXPECT_EQ(getCurrentMatrix(), before);

    checkStacksAtFrameEnd();
    EXPECT_EQ(log.warnings(), 2) << "the reset stacks were reported again";
}

// --- Colours --------------------------------------------------------------------------------

struct ColorCase {
    const char* name;
    std::function<void()> set;
    Color expected;
};

void PrintTo(const ColorCase& c, std::ostream* out) {
    *out << c.name;
}

class ColorForms : public ::testing::TestWithParam<ColorCase> {
protected:
    void TearDown() override { resetStyle(); }
};

// The colour set first, (1, 2, 3, 4), is not the expected result of any case, so a setter that did
// nothing would fail.
TEST_P(ColorForms, SetTheStyleColour) {
    setColor(Color(1, 2, 3, 4)); // something else first
    GetParam().set();
    EXPECT_EQ(getStyle().color, GetParam().expected);
}

// Channels are clamped to 0 to 255: -5 becomes 0, while 256 and 999 become 255. A hex number holds
// red in its highest byte, then green and blue, so 0x444342 is 0x44 = 68, 0x43 = 67, 0x42 = 66.
// Its alpha is a separate argument, and 255 when left out. An alpha given beside a colour replaces
// the colour's own.
INSTANTIATE_TEST_SUITE_P(
    , ColorForms,
    ::testing::Values(
        ColorCase{"gray", [] { setColor(0); }, Color(0, 0, 0, 255)},
        ColorCase{"grayClamped", [] { setColor(300); }, Color(255, 255, 255, 255)},
        ColorCase{"rgb", [] { setColor(120, 0, 120); }, Color(120, 0, 120, 255)},
        ColorCase{"rgba", [] { setColor(1, 2, 3, 100); }, Color(1, 2, 3, 100)},
        ColorCase{"rgbaClamped", [] { setColor(-5, 256, 7, 999); }, Color(0, 255, 7, 255)},
        ColorCase{"color", [] { setColor(Color(9, 8, 7, 6)); }, Color(9, 8, 7, 6)},
        ColorCase{"colorWithAlpha", [] { setColor(Color(Color::limit()), 100); },
                  Color(255, 255, 255, 100)},
        ColorCase{"hex", [] { setHexColor(0x444342); }, Color(68, 67, 66, 255)},
        ColorCase{"hexWithAlpha", [] { setHexColor(0xFDEFC2, 10); }, Color(253, 239, 194, 10)}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The matrix operations ------------------------------------------------------------------

struct TransformCase {
    const char* name;
    std::function<void()> apply;
    Vec3f point;
    Vec3f expected;
};

void PrintTo(const TransformCase& c, std::ostream* out) {
    *out << c.name;
}

class Transforms : public ::testing::TestWithParam<TransformCase> {
protected:
    // Starts from the screen view, whose current matrix leaves points where they are, as the first
    // case checks. The expected positions can then be worked out by hand.
    void SetUp() override { setupScreen(); }
    void TearDown() override { resetStyle(); }
};

TEST_P(Transforms, TakePointsWhereTheyBelong) {
    const TransformCase& c = GetParam();
    c.apply();
    const Vec3f p = transformPoint(c.point);
    // Rotations go through sines and cosines of rounded angles, so the results are compared with a
    // small tolerance.
    EXPECT_NEAR(p.x, c.expected.x, 1e-4);
    EXPECT_NEAR(p.y, c.expected.y, 1e-4);
    EXPECT_NEAR(p.z, c.expected.z, 1e-4);
}

// The length of a rotation axis does not matter: (0, 0, 5) turns by the same 90 degrees as (0, 0,
// 1). An axis of length zero has no direction, and such a call must leave points unchanged instead
// of dividing by zero. The last three cases fix the order in which operations combine.
INSTANTIATE_TEST_SUITE_P(
    , Transforms,
    ::testing::Values(
        TransformCase{"identityAfterSetupScreen", [] {}, {7, 9}, {7, 9}},
        TransformCase{"translate", [] { translate(10, 20); }, {1, 2}, {11, 22}},
        TransformCase{"translateVector",
                      [] {
                          translate(Vec3f{1, 2, 3});
                      },
                      {0, 0},
                      {1, 2, 3}},
        // +x turns towards +y: downwards, clockwise on screen.
        TransformCase{"rotate90", [] { rotate(90); }, {10, 0}, {0, 10}},
        TransformCase{"rotate90AboutZ", [] { rotate(90, 0, 0, 1); }, {10, 0}, {0, 10}},
        TransformCase{"rotateAboutLongZ", [] { rotate(90, 0, 0, 5); }, {0, 10}, {-10, 0}},
        TransformCase{"rotateMinus90", [] { rotate(-90); }, {10, 0}, {0, -10}},
        TransformCase{"rotateAboutY", [] { rotate(180, 0, 1, 0); }, {10, 0, 0}, {-10, 0, 0}},
        TransformCase{"rotateAboutNoAxis", [] { rotate(45, 0, 0, 0); }, {3, 4}, {3, 4}},
        TransformCase{"scale", [] { scale(2, 3); }, {1, 1, 1}, {2, 3, 1}},
        TransformCase{"translateThenRotate",
                      [] {
                          // The operation called last acts on the point first: the rotation takes
                          // (10, 0) to (0, 10), then the translation gives (100, 60).
                          translate(100, 50);
                          rotate(90);
                      },
                      {10, 0},
                      {100, 60}},
        TransformCase{"rotateThenTranslate",
                      [] {
                          // Here the origin moves to (10, 0) first and is then turned to (0, 10).
                          rotate(90);
                          translate(10, 0);
                      },
                      {0, 0},
                      {0, 10}},
        TransformCase{"scaleThenTranslate",
                      [] {
                          // The offset is scaled as well: (1 + 5) * 2 = 12.
                          scale(2, 2);
                          translate(5, 0);
                      },
                      {1, 0},
                      {12, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenView, AZeroSizedFramebufferGivesAFiniteView) {
    // The test depends on the size being 0 by 0, which holds only while no window is open, so it
    // stops here otherwise.
    ASSERT_FALSE(hasWindow());
    ASSERT_EQ(getWidth(), 0); // as when minimised
    setupScreen();
    // Dividing by a height of 0 would put an infinity or a NaN into the matrix, and everything
    // drawn with it would be lost.
    for (float v : getProjectionMatrix()) {
        EXPECT_TRUE(std::isfinite(v));
    }
    for (float v : getCurrentMatrix()) {
        EXPECT_TRUE(std::isfinite(v));
    }
}

// --- Drawing --------------------------------------------------------------------------------

using Drawing = GlTest;

TEST_F(Drawing, ThePlaneMapsOneUnitToOnePixelFromTheTopLeft) {
    const int w = getWidth(), h = getHeight();
    // The four corners and one point inside. The corners alone would look the same with the
    // picture upside down, but (37, 81) would not.
    const int points[][2] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {37, 81}};
    setColor(255, 0, 0);
    for (const auto& p : points) {
        quad(float(p[0]), float(p[1]), 1, 1).draw();
    }
    const Image image = readBack();
    for (const auto& p : points) {
        EXPECT_TRUE(pixelNear(image, p[0], p[1], red));
        // The neighbours must stay white, which rules out a square that is shifted or larger than
        // one pixel. At the edges the neighbours outside the image are skipped, so a corner has
        // two to check.
        for (const auto& d : {std::array<int, 2>{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const int x = p[0] + d[0], y = p[1] + d[1];
            if (image.contains(x, y)) {
                EXPECT_TRUE(pixelNear(image, x, y, white)) << "beside " << p[0] << ", " << p[1];
            }
        }
    }
}

TEST_F(Drawing, TheDefaultViewIsAPerspectiveOfSixtyDegrees) {
    // A point nearer the eye moves away from the centre: half-way to the eye it is twice as
    // far out. With 60 degrees the eye sits at h/2 * sqrt(3) above the plane.
    const float h = float(getHeight()), w = float(getWidth());
    // Half the height divided by the tangent of 30 degrees. A height of 240 puts the eye about
    // 207.8 above the plane.
    const float eye = h / 2 * std::sqrt(3.0f);
    const Matrix4& p = getProjectionMatrix();
    // Applies the projection by hand. The matrix is stored column by column, so x is built from
    // elements 0, 4, 8 and 12. Dividing by w gives -1 to 1 across the view, which is then
    // stretched to 0 to the window's width.
    const auto toWindowX = [&](Vec3f v) {
        const float cx = p[0] * v.x + p[4] * v.y + p[8] * v.z + p[12];
        const float cw = p[3] * v.x + p[7] * v.y + p[11] * v.z + p[15];
        return (cx / cw + 1) / 2 * w;
    };
    // On the plane itself, z = 0, an x must come out unchanged.
    EXPECT_NEAR(toWindowX({w / 2 + 10, 0, 0}), w / 2 + 10, 1e-3);
    EXPECT_NEAR(toWindowX({w / 2 + 10, 0, eye / 2}), w / 2 + 20, 1e-2);
}

struct CircleCase {
    const char* name;
    bool filled;
    // The colour expected inside the rim: red for a disc, the white background for an outline.
    Rgb centre;
};

void PrintTo(const CircleCase& c, std::ostream* out) {
    *out << c.name;
}

class Circles : public GlTest, public ::testing::WithParamInterface<CircleCase> {};

TEST_P(Circles, FilledIsADiscAndOutlineOnlyTheRim) {
    const CircleCase& c = GetParam();
    // The filled case sets nothing and so relies on filling being the default.
    if (!c.filled) {
        noFill();
    }
    setColor(255, 0, 0);
    drawCircle(160, 120, 40);
    const Image image = readBack();

    EXPECT_TRUE(pixelNear(image, 160, 120, c.centre));
    // This point, (185, 110), is about 27 from the centre, well inside the radius of 40 and off
    // both axes.
    EXPECT_TRUE(pixelNear(image, 160 + 25, 120 - 10, c.centre));
    // The rim, along +x: the first vertex of the polygon sits at (200, 120).
    bool rimDrawn = false;
    // Row 120 begins exactly at the centre's height, so a thin rim may fall into that row or the
    // one above. One fully red pixel among these eight is enough.
    for (int x = 197; x <= 200; ++x) {
        rimDrawn |= image.at(x, 120) == red || image.at(x, 119) == red;
    }
    EXPECT_TRUE(rimDrawn);
    // Just outside the radius, in four directions.
    EXPECT_TRUE(pixelNear(image, 160 + 43, 120, white));
    EXPECT_TRUE(pixelNear(image, 160 - 43, 120, white));
    EXPECT_TRUE(pixelNear(image, 160, 120 + 43, white));
    EXPECT_TRUE(pixelNear(image, 160, 120 - 43, white));
    // An outline circle must not leave filling switched on, nor a disc switch it off.
    EXPECT_EQ(getStyle().filled, c.filled) << "drawing changed the fill setting";
}

INSTANTIATE_TEST_SUITE_P(, Circles,
                         ::testing::Values(CircleCase{"filled", true, red},
                                           CircleCase{"outline", false, white}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Drawing, CircleResolutionSetsThePolygon) {
    // Four segments make a diamond: (0.6 r, 0.6 r) from the centre lies outside it but
    // inside the twenty-sided default.
    setColor(255, 0, 0);
    drawCircle(80, 120, 50);
    setCircleResolution(4);
    drawCircle(240, 120, 50);
    const Image image = readBack();
    // The offset (30, 30) is 42.4 from the centre. The twenty-sided polygon reaches at least 50 *
    // cos 9 = 49.4 in any direction, so the point is covered.
    EXPECT_TRUE(pixelNear(image, 80 + 30, 120 + 30, red));
    // In the diamond |x| + |y| is at most 50, and 30 + 30 = 60 lies outside.
    EXPECT_TRUE(pixelNear(image, 240 + 30, 120 + 30, white));
    EXPECT_TRUE(pixelNear(image, 240 + 45, 120, red)); // towards a corner of the diamond
}

struct ResolutionCase {
    int asked;
    int kept;
};

void PrintTo(const ResolutionCase& c, std::ostream* out) {
    *out << c.asked << " keeps " << c.kept;
}

// Built on Stacks because the limit is applied when the value is set, so no window is needed.
class CircleResolutions : public Stacks, public ::testing::WithParamInterface<ResolutionCase> {};

// Without a ceiling, resolution + 1 overflowed at INT_MAX.
TEST_P(CircleResolutions, AreKeptBetweenThreeAndTheCeiling) {
    setCircleResolution(GetParam().asked);
    EXPECT_EQ(getStyle().circleResolution, GetParam().kept);
}

// 3 is the floor, as a polygon needs three corners, and 1024 the ceiling, which is itself allowed.
// Values in between are kept as they are.
INSTANTIATE_TEST_SUITE_P(, CircleResolutions,
                         ::testing::Values(ResolutionCase{100, 100}, ResolutionCase{1024, 1024},
                                           ResolutionCase{std::numeric_limits<int>::max(), 1024},
                                           ResolutionCase{2, 3}, ResolutionCase{-5, 3},
                                           ResolutionCase{std::numeric_limits<int>::min(), 3}),
                         [](const auto& info) {
                             // GoogleTest does not accept a minus sign in a test name, so negative
                             // values are spelled out. The smallest int must be handled before the
                             // general negative case, because negating it would overflow.
                             const int asked = info.param.asked;
                             return asked == std::numeric_limits<int>::max()   ? std::string("max")
                                    : asked == std::numeric_limits<int>::min() ? std::string("min")
                                    : asked < 0 ? "minus" + std::to_string(-asked)
                                                : std::to_string(asked);
                         });

TEST_F(Drawing, ALargeCircleAtTheHighestResolutionIsRound) {
    // Between two corners of an octagon, the rim lies at cos 22.5 = 0.924 of the radius: a
    // polygon of few sides leaves 0.96 of it uncovered there.
    setCircleResolution(std::numeric_limits<int>::max());
    setColor(255, 0, 0);
    // With the centre at y = 120 the circle spans 10 to 230 and fits the 240 rows of the image.
    const float radius = 110;
    drawCircle(160, 120, radius);
    const Image image = readBack();
    // These angles lie halfway between multiples of 45 degrees, where an octagon's sides come
    // closest to the centre: 0.924 * 110 = 101.6, short of the 105.6 tested below.
    for (const double degrees : {22.5, 67.5, 202.5, 337.5}) {
        const double a = degrees * pi / 180;
        const auto at = [&](double r) {
            // Rounding down gives the pixel that contains the point. At 22.5 degrees and 0.96 of
            // the radius that is (257, 160).
            return std::array<int, 2>{int(std::floor(160 + r * radius * std::cos(a))),
                                      int(std::floor(120 + r * radius * std::sin(a)))};
        };
        const auto inside = at(0.96), outside = at(1.02);
        EXPECT_TRUE(pixelNear(image, inside[0], inside[1], red)) << degrees << " degrees";
        EXPECT_TRUE(pixelNear(image, outside[0], outside[1], white)) << degrees << " degrees";
    }
}

// Draws one diamond before and one after 55 other resolutions, and reads the image back only at
// the end. A circle whose corners were mixed up with those of another resolution would lose its
// shape.
TEST_F(Drawing, CirclesKeepTheirShapeWhileManyResolutionsComeAndGo) {
    setColor(255, 0, 0);
    setCircleResolution(4);
    drawCircle(80, 120, 50);
    for (int resolution = 5; resolution < 60; ++resolution) {
        setCircleResolution(resolution);
        // The image is 320 by 240, so these small circles cannot touch the pixels checked below.
        drawCircle(400, 400, 5); // off the image
    }
    setCircleResolution(4);
    drawCircle(240, 120, 50);
    const Image image = readBack();
    for (int x : {80, 240}) {
        EXPECT_TRUE(pixelNear(image, x + 30, 120 + 30, white)) << "not a diamond at " << x;
        EXPECT_TRUE(pixelNear(image, x + 45, 120, red)) << "not a diamond at " << x;
    }
}

TEST_F(Drawing, TranslateAndRotatePlaceShapes) {
    setColor(255, 0, 0);
    pushMatrix();
    translate(100, 50);
    rotate(90); // +x now points down the screen
    // The rotation takes the centre (40, 0) to (0, 40) and the translation then to (100, 90).
    drawCircle(40, 0, 6);
    popMatrix();
    const Image image = readBack();
    EXPECT_TRUE(pixelNear(image, 100, 90, red));
    // Where the circle would land if the rotation were ignored.
    EXPECT_TRUE(pixelNear(image, 140, 50, white));
    // The translated origin itself, 40 away from a circle of radius 6.
    EXPECT_TRUE(pixelNear(image, 100, 50, white));
}

struct LineCase {
    const char* name;
    float x1, y1, x2, y2;
    std::array<int, 2> onLine[2];  // pixels that the line covers
    std::array<int, 2> offLine[2]; // pixels beside it
};

void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.name;
}

class Lines : public GlTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(Lines, CoverThePixelsBetweenTheirEnds) {
    const LineCase& c = GetParam();
    setColor(0, 0, 255);
    drawLine(c.x1, c.y1, c.x2, c.y2);
    const Image image = readBack();
    for (const auto& p : c.onLine) {
        EXPECT_TRUE(pixelNear(image, p[0], p[1], blue));
    }
    for (const auto& p : c.offLine) {
        EXPECT_TRUE(pixelNear(image, p[0], p[1], white));
    }
}

// The half coordinates run through pixel centres: y = 20.5 is the middle of row 20, so which row
// is covered does not hang on rounding. Each line has one white pixel beside it and one beyond its
// end, for example x = 65 for a line that stops at 60.
INSTANTIATE_TEST_SUITE_P(
    , Lines,
    ::testing::Values(
        LineCase{
            "horizontal", 10, 20.5f, 60, 20.5f, {{{15, 20}}, {{55, 20}}}, {{{30, 18}}, {{65, 20}}}},
        LineCase{
            "vertical", 40.5f, 10, 40.5f, 60, {{{40, 15}}, {{40, 55}}}, {{{38, 30}}, {{40, 65}}}},
        LineCase{"diagonal",
                 100.5f,
                 100.5f,
                 150.5f,
                 150.5f,
                 {{{110, 110}}, {{140, 140}}},
                 {{{110, 130}}, {{160, 160}}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BlendCase {
    const char* name;
    bool blending;
    int alpha;
    Rgb expected; // red over white
};

void PrintTo(const BlendCase& c, std::ostream* out) {
    *out << c.name;
}

class Blending : public GlTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(Blending, MixesByAlphaOnlyWhenEnabled) {
    const BlendCase& c = GetParam();
    // Blending is switched on only where the case asks for it, so the disabled case also relies on
    // it being off at the start.
    if (c.blending) {
        enableAlphaBlending();
    }
    setColor(255, 0, 0, c.alpha);
    drawCircle(50, 50, 20);
    EXPECT_TRUE(pixelNear(readBack(), 50, 50, c.expected));
}

// Blending weighs red by alpha / 255 and the white background by the rest. With alpha 128, green
// and blue keep 255 * 127 / 255 = 127, while red is 255 in both colours and stays so. With
// blending disabled the same alpha has no effect.
INSTANTIATE_TEST_SUITE_P(, Blending,
                         ::testing::Values(BlendCase{"half", true, 128, {255, 127, 127}},
                                           BlendCase{"clear", true, 0, white},
                                           BlendCase{"opaque", true, 255, red},
                                           BlendCase{"disabled", false, 128, red}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Drawing, EveryDrawUsesTheStyleAndMatrixInForceNow) {
    // The renderer skips GL calls for state GL already holds; after a pop the state it must
    // hold changes back without any setter being called.
    setColor(255, 0, 0, 128);
    quad(10, 10, 10, 10).draw();
    pushStyle();
    pushMatrix();
    enableAlphaBlending();
    setColor(0, 0, 255, 128);
    translate(100, 0);
    quad(10, 10, 10, 10).draw();
    popMatrix();
    popStyle();
    // No setter is called between the pops and this draw, so the renderer has to notice by itself
    // that colour, blending and matrix have changed back.
    quad(40, 10, 10, 10).draw();

    const Image image = readBack();
    EXPECT_TRUE(pixelNear(image, 15, 15, red)); // blending off: alpha ignored
    // Blue at alpha 128 over white: red and green drop to 255 - 128 = 127, and blue stays at 255.
    // The square covers x from 110 to 120 because of the translation.
    EXPECT_TRUE(pixelNear(image, 115, 15, {127, 127, 255}));
    // A leftover blue or leftover blending would both show here, the latter as (255, 127, 127).
    EXPECT_TRUE(pixelNear(image, 45, 15, red)) << "the popped colour or blending did not apply";
    // With the translation of 100 still in force the last square would cover x from 140 to 150.
    EXPECT_TRUE(pixelNear(image, 145, 15, white)) << "the popped matrix did not apply";
}

TEST_F(Drawing, BackgroundClearsAtOnce) {
    setColor(255, 0, 0);
    drawCircle(50, 50, 20);
    backgroundHex(0xFDEFC2);
    EXPECT_EQ(getBackgroundColor(), Color(253, 239, 194));
    const Image image = readBack();
    // The centre of the circle drawn before the clear and two opposite corners of the 320 by 240
    // image.
    for (const auto& p : {std::array<int, 2>{50, 50}, {0, 0}, {319, 239}}) {
        EXPECT_TRUE(pixelNear(image, p[0], p[1], {253, 239, 194}, 0));
    }
}

TEST_F(Drawing, AntiAliasingSwitchesMultisampling) {
    EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE));
    // The getter tells what the style says and glIsEnabled what the context holds. The two have to
    // change together.
    disableAntiAliasing();
    EXPECT_FALSE(getAntiAliasing());
    EXPECT_FALSE(glIsEnabled(GL_MULTISAMPLE));
    enableAntiAliasing();
    EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE));
}

TEST_F(Drawing, AContextStartsWithTheRenderersDefaults) {
    disableAntiAliasing(); // kept across contexts, like the rest of the style
    destroyWindow();
    open(hiddenWindow());
    // A new GL context has multisampling enabled, so finding it off shows that the renderer
    // carried its own setting over to the new window.
    EXPECT_FALSE(glIsEnabled(GL_MULTISAMPLE));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    // GL itself starts with the factors one and zero, so these values must have been set by the
    // renderer.
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    // Also catches a GL call that failed while the new context was being set up, since GL keeps an
    // error until it is asked for.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
