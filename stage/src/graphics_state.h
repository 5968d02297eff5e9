// Drawing state: background, current style and its stack, matrix stack, and what the
// renderer keeps between draws. The stacks are plain data free of GL so that tests can read
// them; the renderer's part only records GL names and enums as numbers. Part of the platform
// context.
#pragma once

#include "stage/graphics.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace stage::detail {

constexpr int maxStackDepth = 32;

/// The GL state that the renderer last set, so that a draw changes only what differs. Only
/// valid while `known` is true: a new context starts from nothing known.
struct GlStateCache {
    bool known = false;
    bool blend = false;
    bool texture2D = false;
    bool vertexArray = false;
    bool texCoordArray = false;
    bool colorArray = false;
    /// GL's modelview holds the identity: what draws of vertices already carried through the
    /// current matrix on the CPU need.
    bool modelviewIdentity = false;
    unsigned int arrayBuffer = 0;
    unsigned int elementBuffer = 0;
    unsigned int texture = 0;
    int polygonMode = 0;
    std::uint32_t color = 0; // RGBA packed, valid when colorKnown
    bool colorKnown = false;
    // The vertex and texture-coordinate pointers: buffer, offset or address, layout.
    unsigned int vertexBuffer = 0;
    const void* vertexPointer = nullptr;
    int vertexComponents = 0;
    unsigned int texCoordBuffer = 0;
    const void* texCoordPointer = nullptr;
    const void* colorPointer = nullptr; // always client memory
};

struct RendererState {
    /// A context is current and set up; every GL call waits for this.
    bool ready = false;
    GlStateCache gl;
    /// The projection of the current view (the default screen view folds the camera in, so
    /// the matrix stack starts at identity), and the viewport it was made for.
    Matrix4 projection{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int viewportWidth = 0;
    int viewportHeight = 0;
    /// Unit circles by resolution: resolution + 1 points from angle 0, the last repeating the
    /// first. Made once per resolution, CPU only, so they outlive contexts.
    std::map<int, std::vector<float>> unitCircles;
    /// Scratch vertex storage reused by every shape draw, so drawing allocates nothing once
    /// it has grown.
    std::vector<float> scratch;
    /// The style's colour once per vertex, RGBA bytes: untextured draws give GL their colour
    /// as an array, since changing GL's current colour between draws costs Mesa far more than
    /// reading it from one. The first vertexColorsFilled entries hold vertexColorsValue.
    std::vector<unsigned char> vertexColors;
    std::uint32_t vertexColorsValue = 0;
    std::size_t vertexColorsFilled = 0;
    std::vector<float> textCorners;   // x, y of each glyph quad's corners
    std::vector<float> textTexCoords; // u, v of the same corners
    /// The glyph atlas texture of the current context (0: not made yet).
    unsigned int glyphTexture = 0;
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
    bool matrixDirty = true; // GL's modelview needs the current matrix before the next draw

    RendererState renderer;
};

} // namespace stage::detail
