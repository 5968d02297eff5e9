// What the renderer keeps between draws: the current view, the vertex stream that collects
// the shapes of a frame, its GL objects, and the GL state it last set. GL names and enums are
// kept as numbers, so that this header needs no GL. The renderer's own, apart from the
// platform context of the rooms above it; each struct names the one file that writes it.
#pragma once

#include "render/primitives.h"
#include "stage/types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace stage::detail {

/// The vertex attributes of the renderer's programs, by their locations.
enum Attribute : unsigned int {
    PositionAttribute,
    ColorAttribute,
    TexCoordAttribute,
    OrderAttribute,
    attributeCount
};

/// The renderer's two programs: untextured shapes, and text from its GL_ALPHA atlas. Two
/// rather than one with a switch, so that shapes never sample a texture.
enum ProgramKind : int { ShapeProgram, TextProgram, programCount };

/// The GL state that the renderer last set, so that a draw changes only what differs. Only
/// valid while `known` is true: a new context starts from nothing known. Written only by
/// gl_state_cache.cpp.
struct GlStateCache {
    bool known = false;
    bool blend = false;
    bool depthTest = false;
    unsigned int program = 0;
    unsigned int arrayBuffer = 0;
    unsigned int elementBuffer = 0;
    unsigned int texture = 0;
    /// Per attribute: whether it reads an array, and if so from which buffer, where, with
    /// what stride and how many components; when it does not, the constant value GL holds for it
    /// (colourConstant and orderConstant, valid when their flags say so).
    bool arrayOn[attributeCount] = {};
    unsigned int arrayBufferOf[attributeCount] = {};
    std::size_t arrayOffset[attributeCount] = {};
    int arrayStride[attributeCount] = {};
    int arrayComponents[attributeCount] = {};
    bool arrayKnown[attributeCount] = {};
    std::uint32_t colorConstant = 0;
    bool colorConstantKnown = false;
    float orderConstant = 0.0f;
    bool orderConstantKnown = false;
    /// Per program, its uniforms: the product of which projection and model matrix it holds
    /// (by revision; 0 for nothing known), and whether it takes depths from the drawing
    /// order (-1: not known).
    struct Uniforms {
        std::uint64_t projectionRevision = 0;
        std::uint64_t modelRevision = 0;
        int ordered = -1;
    };
    Uniforms uniforms[programCount];
};

/// One vertex of the stream and its colour as RGBA bytes. A shape's vertex is a point already
/// carried through the current matrix (x, y, p) and its place in the frame's drawing order
/// (q, a depth: see RendererState); a text vertex is a pixel of the window (x, y) and its
/// texture coordinates (p, q).
struct StreamVertex {
    float x, y;
    float p, q;
    std::uint8_t rgba[4];
};

/// Where an ordered run keeps its translucent shapes' indices, after the kinds' own lists.
constexpr int translucentList = streamKindCount;

/// A stretch of an ordered run's translucent shapes of one kind, in the order drawn.
struct TranslucentSegment {
    StreamKind kind;
    std::size_t count; // indices
};

/// What a run of the stream shares, so that it goes to GL as one call per kind.
struct RunState {
    unsigned int texture = 0; // 0: untextured
    bool blend = false;
    bool pixelView = false; // text's pixel-exact view instead of the current projection
    /// Untextured and flat in the plane z = 0: its shapes keep their order by depth (see
    /// RendererState), so that the opaque ones can go kind by kind, before the translucent
    /// ones, which keep the order they were drawn in. `blend` is false for such a run: each
    /// shape says whether it is translucent.
    bool ordered = false;
    /// 0: the shapes are carried through the current matrix on the CPU. Otherwise the
    /// revision of a matrix that is not affine, which the program applies.
    std::uint64_t model = 0;
    bool operator==(const RunState& o) const {
        return texture == o.texture && blend == o.blend && pixelView == o.pixelView &&
               ordered == o.ordered && model == o.model;
    }
    bool operator!=(const RunState& o) const { return !(*this == o); }
};

/// Written only by the renderer's own files: renderer.cpp, stream.cpp and programs.cpp.
struct RendererState {
    /// A context is current and set up; every GL call waits for this.
    bool ready = false;
    /// Bumped for every context set up, so that GPU objects know whether theirs still exists.
    unsigned long long contextGeneration = 0;
    /// The largest framebuffer the context draws and presents whole (GL_MAX_VIEWPORT_DIMS).
    int maxWidth = 0, maxHeight = 0;
    /// Whether GL takes 32-bit indices (always on the desktop; an extension on GLES 2).
    bool uintIndices = true;
    /// The projection of the current view (the default screen view folds the camera in, so
    /// the matrix stack starts at identity), and the viewport it was made for. Revisions
    /// tell the program's uniform whether it holds the current one; the pixel view has its
    /// own revision for each viewport.
    Matrix4 projection{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::uint64_t projectionRevision = 1;
    Matrix4 pixelProjection{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::uint64_t pixelProjectionRevision = 2;
    std::uint64_t nextRevision = 3;
    int viewportWidth = -1; // -1: no view made yet
    int viewportHeight = -1;
    /// The view the next screen view is made for (rendererSetView): the window's size and
    /// the surface's, which the viewport covers.
    int viewWidth = 0, viewHeight = 0;
    int surfaceWidth = 0, surfaceHeight = 0;

    /// The programs and the stream's buffers, made at the first draw in a context
    /// (objectsGeneration says which); no programs when the context refused them.
    struct Program {
        unsigned int id = 0;
        int matrixUniform = -1, orderedUniform = -1;
    };
    Program programs[programCount];
    bool objectsMade = false; // in objectsGeneration, and programs[...].id != 0 each
    unsigned int vertexBuffer = 0;
    unsigned int indexBuffer = 0;
    std::size_t vertexBufferSize = 0, indexBufferSize = 0; // their storage, in bytes
    unsigned long long objectsGeneration = 0;

    /// The stream: the vertices of the shapes collected since the last flush, and for each
    /// kind the indices of its primitives, then (ordered runs) those of the translucent
    /// shapes, in stretches of one kind. Storage grows and is kept from frame to frame. One
    /// run at a time: its state in `run`; an unordered run holds one kind only.
    std::vector<StreamVertex> vertices;
    std::size_t vertexCount = 0; // in use, of vertices.size()
    std::vector<std::uint16_t> indices[streamKindCount + 1];
    std::size_t indexCount[streamKindCount + 1] = {};
    std::vector<TranslucentSegment> segments;
    std::size_t segmentCount = 0;
    std::vector<std::uint16_t> uploadIndices; // the kinds' indices end to end, for GL
    RunState run;
    StreamKind runKind = StreamKind::Triangles;
    Matrix4 runModel{}; // the matrix of run.model

    /// Drawing order by depth: every ordered shape takes the next depth, nearer the eye than
    /// all before it, so that a later opaque shape covers an earlier one whatever order the
    /// calls go to GL in, and a translucent one blends only over the earlier shapes. The
    /// depth buffer is cleared whenever `orders` starts again from 0.
    int depthBits = 0;
    std::uint32_t orders = 0;        // ordered shapes since the depth buffer was cleared
    std::uint32_t orderCapacity = 0; // how many distinct depths the depth buffer holds
    bool depthNeedsClear = true;     // the depth buffer holds a previous frame's orders

    /// GL draw calls since the program started, for stage::getDrawCallCount.
    std::uint64_t drawCalls = 0;
};

/// The renderer's state, made on first use (renderer.cpp).
RendererState& renderer();

} // namespace stage::detail
