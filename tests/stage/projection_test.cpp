// The renderer's projection maths on their own, without GL: known points of the plane and of
// the space above it, and where the views must put them.
#include "render/projection.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace stage;
using stage::detail::pixelProjection;
using stage::detail::projectToViewport;
using stage::detail::screenProjection;

struct Pixel {
    float x = 0.0f, y = 0.0f;
};

// Where `projection` puts `point` in a width x height viewport; fails the test when nowhere.
Pixel project(const Matrix4& projection, int width, int height, const Vec3f& point) {
    Pixel p;
    EXPECT_TRUE(projectToViewport(projection, width, height, point, p.x, p.y))
        << point.x << ", " << point.y << ", " << point.z;
    return p;
}

struct PlaneCase {
    int width, height;
    Vec3f point;
    Pixel expected;
};

TEST(ScreenProjection, MapsThePlaneOneUnitPerPixelFromTheTopLeftWithYDown) {
    const PlaneCase cases[] = {
        {640, 480, {0, 0}, {0, 0}},         // the top-left corner
        {640, 480, {640, 0}, {640, 0}},     // the top-right corner
        {640, 480, {0, 480}, {0, 480}},     // the bottom-left corner: y grows downwards
        {640, 480, {320, 240}, {320, 240}}, // the centre, under the eye
        {640, 480, {37, 81}, {37, 81}},
        {1280, 720, {1000, 100}, {1000, 100}}, // another aspect ratio
        {1280, 720, {-50, 800}, {-50, 800}},   // beyond the edges the scale holds
    };
    for (const PlaneCase& c : cases) {
        const Pixel p = project(screenProjection(c.width, c.height), c.width, c.height, c.point);
        EXPECT_NEAR(p.x, c.expected.x, 1e-2) << c.width << " x " << c.height << " at " << c.point.x;
        EXPECT_NEAR(p.y, c.expected.y, 1e-2) << c.width << " x " << c.height << " at " << c.point.y;
    }
}

TEST(ScreenProjection, IsAPerspectiveOfSixtyDegreesWithTheEyeOnTheCentreLine) {
    // With 60 degrees of vertical field the eye sits h/2 * sqrt(3) in front of the plane
    // (towards +z): 240 * sqrt(3) for a 480 pixel high view. Half-way to the eye a point is
    // twice as far from the centre; just behind the eye it is not in view at all.
    const Matrix4 view = screenProjection(640, 480);
    const float eye = 240.0f * std::sqrt(3.0f);
    const Pixel halfWay = project(view, 640, 480, {330, 200, eye / 2});
    EXPECT_NEAR(halfWay.x, 340, 1e-2);
    EXPECT_NEAR(halfWay.y, 160, 1e-2);
    const Pixel farther = project(view, 640, 480, {330, 240, -eye});
    EXPECT_NEAR(farther.x, 325, 1e-2); // twice the distance: half as far out
    float x = 0, y = 0;
    EXPECT_FALSE(projectToViewport(view, 640, 480, {330, 240, eye + 1}, x, y));
}

TEST(PixelProjection, MapsCoordinatesToPixelsFromTheTopLeft) {
    const Matrix4 view = pixelProjection(320, 240);
    const PlaneCase cases[] = {
        {320, 240, {0, 0}, {0, 0}},
        {320, 240, {320, 240}, {320, 240}},
        {320, 240, {10, 200}, {10, 200}},
    };
    for (const PlaneCase& c : cases) {
        const Pixel p = project(view, c.width, c.height, c.point);
        EXPECT_NEAR(p.x, c.expected.x, 1e-3);
        EXPECT_NEAR(p.y, c.expected.y, 1e-3);
    }
}

TEST(Projections, StayFiniteForAnEmptyFramebufferWhereNothingIsInView) {
    for (const Matrix4& view : {screenProjection(0, 0), pixelProjection(0, 0)}) {
        for (float v : view) {
            EXPECT_TRUE(std::isfinite(v));
        }
        float x = 0, y = 0;
        EXPECT_FALSE(projectToViewport(view, 0, 0, {0, 0}, x, y));
    }
}

TEST(MatrixMaths, AProductAppliesTheRightFactorFirst) {
    // A turn of 90 degrees (+x towards +y), then a move by (10, 0): (1, 0) -> (0, 1) -> (10, 1).
    const Matrix4 turn{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Matrix4 move = detail::identityMatrix;
    move[12] = 10;
    const Vec3f p = detail::transformAffine(detail::multiply(move, turn), {1, 0});
    EXPECT_NEAR(p.x, 10, 1e-6);
    EXPECT_NEAR(p.y, 1, 1e-6);
    EXPECT_TRUE(detail::isAffine(move));
    EXPECT_FALSE(detail::isAffine(screenProjection(640, 480)));
}

} // namespace
