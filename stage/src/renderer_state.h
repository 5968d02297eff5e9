// What the renderer keeps between draws: the current view, the colour array, and the GL state
// it last set. GL names and enums are kept as numbers, so that this header needs no GL. Part
// of the platform context; each struct names the one file that writes it.
#pragma once

#include "stage/graphics.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace stage::detail {

/// The GL state that the renderer last set, so that a draw changes only what differs. Only
/// valid while `known` is true: a new context starts from nothing known. Written only by
/// gl_state_cache.cpp.
struct GlStateCache {
    bool known = false;
    bool blend = false;
    bool texture2D = false;
    bool vertexArray = false;
    bool texCoordArray = false;
    bool colorArray = false;
    /// What GL's modelview holds: the identity (for vertices already carried through the
    /// current matrix on the CPU), a revision of the current matrix, or nothing known.
    enum class Modelview { Unknown, Identity, Matrix };
    Modelview modelview = Modelview::Unknown;
    std::uint64_t modelviewRevision = 0; // the matrix revision loaded, when Matrix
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

/// Written only by renderer.cpp.
struct RendererState {
    /// A context is current and set up; every GL call waits for this.
    bool ready = false;
    /// Bumped for every context set up, so that GPU objects know whether theirs still exists.
    unsigned long long contextGeneration = 0;
    /// The largest framebuffer the context draws and presents whole (GL_MAX_VIEWPORT_DIMS).
    int maxWidth = 0, maxHeight = 0;
    /// The projection of the current view (the default screen view folds the camera in, so
    /// the matrix stack starts at identity), and the viewport it was made for.
    Matrix4 projection{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int viewportWidth = 0;
    int viewportHeight = 0;
    /// The style's colour once per vertex, RGBA bytes: untextured draws give GL their colour
    /// as an array, since changing GL's current colour between draws costs Mesa far more than
    /// reading it from one. The first vertexColorsFilled entries hold vertexColorsValue.
    std::vector<unsigned char> vertexColors;
    std::uint32_t vertexColorsValue = 0;
    std::size_t vertexColorsFilled = 0;
};

/// The bitmap font's atlas and the text's vertex storage. Written only by text.cpp.
struct TextState {
    unsigned int glyphTexture = 0;                 // 0: not made in the current context yet
    unsigned long long glyphTextureGeneration = 0; // the context it was made in
    std::vector<float> corners;                    // x, y of each glyph quad's corners
    std::vector<float> texCoords;                  // u, v of the same corners
};

} // namespace stage::detail
