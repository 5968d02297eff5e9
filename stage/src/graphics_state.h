// The drawing state that the public calls of stage/graphics.h keep: background, current style
// and its stack, matrix stack, and the shapes' own storage. Plain data free of GL, so that
// tests can read it. Written only by graphics.cpp. Part of the platform context.
#pragma once

#include "stage/graphics.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace stage::detail {

constexpr int maxStackDepth = 32;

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

    /// Unit circles by resolution: resolution + 1 points from angle 0, the last repeating the
    /// first. Made once per resolution, CPU only, so they outlive contexts.
    std::map<int, std::vector<float>> unitCircles;
    /// Scratch vertex storage reused by every shape draw, so drawing allocates nothing once
    /// it has grown.
    std::vector<float> scratch;
};

} // namespace stage::detail
