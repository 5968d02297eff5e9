// Drawing state: background, current style and its stack, matrix stack. Kept free of GL so
// that tests can read it. Part of the platform context.
#pragma once

#include "stage/graphics.h"

#include <array>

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
    bool matrixDirty = true; // GL's modelview needs the current matrix before the next draw
};

} // namespace stage::detail
