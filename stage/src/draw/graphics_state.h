// The drawing state that the public calls of stage/graphics.h keep: background, current style
// and its stack, matrix stack, and the shapes' own storage. Plain data free of GL, so that
// tests can read it. Written only by graphics.cpp, which makes it on first use.
#pragma once

#include "stage/graphics.h"

#include <array>
#include <cstdint>
#include <vector>

namespace stage::detail {

constexpr int maxStackDepth = 32;
/// How many circle resolutions keep their unit circle at once; a program that draws with
/// more recomputes the least recently used.
constexpr int cachedCircleCount = 8;

/// resolution + 1 points of the unit circle from angle 0 (x, y each), the last repeating the
/// first; resolution 0 for a slot not used yet.
struct UnitCircle {
    int resolution = 0;
    std::uint64_t lastUse = 0;
    std::vector<float> points;
};

struct GraphicsState {
    Color background{200.0f};
    bool backgroundAuto = true;
    bool antiAliasing = true;

    Style style;
    std::array<Style, maxStackDepth> styleStack{};
    int styleDepth = 0;

    Matrix4 matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<Matrix4, maxStackDepth> matrixStack{};
    int matrixDepth = 0;
    /// Bumped whenever the current matrix changes, so that the renderer can tell whether GL
    /// still holds the one it loaded.
    std::uint64_t matrixRevision = 1;

    /// The unit circles of the latest resolutions used. CPU only, so they outlive contexts.
    std::array<UnitCircle, cachedCircleCount> unitCircles{};
    std::uint64_t circleUses = 0;
    /// Scratch vertex storage reused by every shape draw, so drawing allocates nothing once
    /// it has grown.
    std::vector<float> scratch;
};

GraphicsState& graphicsState();

} // namespace stage::detail
