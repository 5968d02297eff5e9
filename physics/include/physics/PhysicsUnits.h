// The one scale between screen pixels and Box2D metres, and the two conversions that use it.
// Pixels and metres share their orientation: origin top-left, y growing downwards, no flip.
#pragma once

#include "stage/types.h"

#include <box2d/b2_math.h>

/// One engine metre is this many pixels.
constexpr float PIXELS_PER_METRE = 30.0f;

/// A pixel length in metres (single precision).
inline float toMetres(float pixels) {
    return pixels / PIXELS_PER_METRE;
}

/// A pixel point in metres, each coordinate by toMetres.
inline b2Vec2 toMetres(const stage::Vec2f& pixels) {
    return {toMetres(pixels.x), toMetres(pixels.y)};
}

/// An engine point in metres as a pixel point in the drawing plane (z = 0).
inline stage::Vec3f toPixels(const b2Vec2& metres) {
    return {metres.x * PIXELS_PER_METRE, metres.y * PIXELS_PER_METRE, 0.0f};
}
