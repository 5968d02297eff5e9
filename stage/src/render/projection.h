// Matrix and projection maths for the renderer: pure functions of their arguments, with no GL
// and no context, so that tests can check them on their own. Matrices are column-major 4 x 4
// and apply to points as M * p. Internal to stage.
#pragma once

#include "stage/types.h"

namespace stage::detail {

constexpr Matrix4 identityMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

/// a * b.
Matrix4 multiply(const Matrix4& a, const Matrix4& b);

/// Where `m` takes a point, without the division by w (exact for affine matrices).
Vec3f transformAffine(const Matrix4& m, const Vec3f& point);

/// Whether `m` is affine (its last row is 0 0 0 1), so that transformAffine is exact.
bool isAffine(const Matrix4& m);

/// The default screen view for a width x height framebuffer: a perspective of 60 degrees
/// vertical field of view whose eye sits on the centre line at the distance where the plane
/// z = 0 shows one unit per pixel, with the camera folded in so that drawing coordinates
/// start at identity. The axes are flipped so that y grows downwards from the top-left
/// corner. Sizes below 1 count as 1, so that a minimised window's view stays finite.
Matrix4 screenProjection(int width, int height);

/// A pixel-exact orthographic view (glOrtho(0, w, h, 0, -1, 1)): one unit per pixel, origin
/// top-left, y down. Sizes below 1 count as 1.
Matrix4 pixelProjection(int width, int height);

/// Where `projection` puts an eye-space point in a width x height viewport, in pixels from
/// the top-left corner. False when the point lies on or behind the eye, the viewport has no
/// pixels, or the result is not finite.
bool projectToViewport(const Matrix4& projection, int width, int height, const Vec3f& eye, float& x,
                       float& y);

} // namespace stage::detail
