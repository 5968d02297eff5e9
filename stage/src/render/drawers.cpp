// The drawers, which break shapes into the stream's primitives (primitives.h) and put them in
// the stream (stream.h) or draw a mesh from its own buffers, and the drawers' GPU objects.
#include "render/gl.h"
#include "render/gl_state_cache.h"
#include "render/primitives.h"
#include "render/programs.h"
#include "render/projection.h"
#include "render/renderer.h"
#include "render/renderer_state.h"
#include "render/stream.h"

#include <cstring>

namespace stage::detail {

namespace {

// The drawers hand GL's usage hints over by GL's own numbers.
static_assert(StaticDraw == GL_STATIC_DRAW && DynamicDraw == GL_DYNAMIC_DRAW &&
                  StreamDraw == GL_STREAM_DRAW,
              "the usage hints are GL's numbers");

// Used for meshes drawn straight from their own buffers. Shapes in the stream are broken up by
// decompose() and forEachGroup() instead.
GLenum glPrimitive(PrimitiveMode mode) {
    switch (mode) {
    case PrimitiveMode::Triangles:
        return GL_TRIANGLES;
    case PrimitiveMode::TriangleStrip:
        return GL_TRIANGLE_STRIP;
    case PrimitiveMode::TriangleFan:
        return GL_TRIANGLE_FAN;
    case PrimitiveMode::Lines:
        return GL_LINES;
    case PrimitiveMode::LineStrip:
        return GL_LINE_STRIP;
    case PrimitiveMode::LineLoop:
        return GL_LINE_LOOP;
    case PrimitiveMode::Points:
        return GL_POINTS;
    }
    // A value outside the enum ends up here and is drawn as triangles.
    return GL_TRIANGLES;
}

/// The state of a shape drawn in `draw`'s style and matrix, and whether it is translucent.
RunState shapeState(const DrawStyle& draw, bool flatInput, bool& translucent) {
    const auto& r = renderer();
    const Style& style = draw.style;
    const Matrix4& m = draw.matrix;
    RunState run;
    // An opaque colour blended over anything is the colour itself: blending stays off.
    translucent = style.blending && style.color.a < 255;
    const bool affine = isAffine(m);
    // writeVertex works out x, y and z but no w, so a matrix that changes w is left to the
    // program. The nonzero revision in run.model tells drawShape not to carry the vertices.
    if (!affine) {
        run.model = draw.matrixRevision;
    }
    // Matrices are column-major, so these are the z row without m[10], which only multiplies an
    // input z that is 0 here. A move by (5, 3, 0) stays flat; a move by (0, 0, 2) sets m[14] to 2
    // and does not.
    const bool flat = affine && flatInput && m[2] == 0.0f && m[6] == 0.0f && m[14] == 0.0f;
    run.ordered = flat && r.orderCapacity > 0;
    // An ordered translucent shape leaves blend off in its run state. Its translucency travels
    // separately, through `translucent`, which the caller has to pass on or act on itself.
    run.blend = translucent && !run.ordered;
    return run;
}

void packColor(const Color& c, std::uint8_t rgba[4]) {
    rgba[0] = c.r;
    rgba[1] = c.g;
    rgba[2] = c.b;
    rgba[3] = c.a;
}

/// The stream vertex of a point: carried through the current matrix unless the run's
/// program applies it.
void writeVertex(StreamVertex& v, const float* p, const Matrix4& m, bool carry, float order,
                 const std::uint8_t rgba[4]) {
    if (carry) {
        // With a scale of 3 in m[0] and a move of 10 in m[12], x = 2 becomes 16.
        v.x = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
        v.y = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
        v.p = m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14];
    } else {
        v.x = p[0];
        v.y = p[1];
        v.p = p[2];
    }
    // For shapes p is the depth and q the drawing order, 0 when unordered. drawTexturedQuad uses
    // the same two fields for texture coordinates.
    v.q = order;
    std::memcpy(v.rgba, rgba, 4);
}

} // namespace

// For the drawers.

void drawShape(const DrawStyle& draw, PrimitiveMode mode, const float* xyz, std::size_t stride,
               std::size_t count, const std::uint32_t* indices, std::size_t indexCount,
               PolyRenderMode renderMode) {
    // The length of the element sequence: without indices each vertex is one element and
    // indexCount is ignored.
    const std::size_t n = indices != nullptr ? indexCount : count;
    const Decomposition d = decompose(mode, renderMode);
    const std::size_t groups = primitiveCount(mode, n);
    // Leaves before nextOrder(), so a shape with nothing to draw takes no place in the order.
    if (count == 0 || groups == 0 || !rendererReady()) {
        return;
    }
    bool flatInput = true;
    for (std::size_t i = 0; i < count && flatInput; ++i) {
        // The stride counts floats, not bytes. The loop stops at the first vertex off z = 0.
        flatInput = xyz[i * stride + 2] == 0.0f;
    }
    bool translucent = false;
    const RunState run = shapeState(draw, flatInput, translucent);
    // One order for the whole shape, so all its primitives get the same depth, even when they are
    // reserved separately below.
    const float order = run.ordered ? nextOrder() : 0.0f;
    const Matrix4& m = draw.matrix;
    const bool carry = run.model == 0;
    std::uint8_t rgba[4];
    packColor(draw.style.color, rgba);
    auto& r = renderer();
    // Turns a position in the element sequence, which is what a Group holds, into a vertex number.
    const auto vertexOf = [&](std::size_t position) -> std::size_t {
        return indices != nullptr ? indices[position] : position;
    };
    const auto valid = [&](const Group& group) {
        for (int i = 0; i < group.size; ++i) {
            if (vertexOf(group.at[i]) >= count) {
                return false; // an index past the vertices: the primitive is left out
            }
        }
        return true;
    };

    // Room is reserved for every group, though groups with a bad index are skipped while writing.
    if (count <= maxStreamVertices) {
        // The vertices once, the primitives as indices into them.
        const std::size_t first = reserve(run, m, d.kind, translucent, count, groups * d.groupSize);
        StreamVertex* v = &r.vertices[first];
        for (std::size_t i = 0; i < count; ++i) {
            writeVertex(v[i], xyz + i * stride, m, carry, order, rgba);
        }
        const int k = listOf(d.kind, translucent);
        // Indices count from the start of the stream's vertices, hence the added `first`. With
        // first = 100, a filled strip of 4 vertices gives 100, 101, 102 and 102, 101, 103.
        std::uint16_t* out = &r.indices[k][r.indexCount[k]];
        std::uint16_t* const start = out;
        forEachGroup(mode, renderMode, n, [&](const Group& group) {
            if (valid(group)) {
                for (int i = 0; i < group.size; ++i) {
                    *out++ = static_cast<std::uint16_t>(first + vertexOf(group.at[i]));
                }
            }
        });
        // Commits the indices really written: two filled triangles reserve 6, but if one has a bad
        // index only 3 count. The kind and translucency must match those given to reserve() and
        // listOf().
        commit(d.kind, translucent, count, static_cast<std::size_t>(out - start));
        return;
    }
    // More vertices than 16-bit indices reach: each primitive with vertices of its own.
    forEachGroup(mode, renderMode, n, [&](const Group& group) {
        if (!valid(group)) {
            return;
        }
        const std::size_t size = static_cast<std::size_t>(group.size);
        // Shared vertices are repeated here: a filled strip of 70000 vertices makes 69998
        // triangles and so 209994 stream vertices. Reserving group by group means the shape never
        // needs room for all of them at once.
        const std::size_t first = reserve(run, m, d.kind, translucent, size, size);
        const int k = listOf(d.kind, translucent);
        for (std::size_t i = 0; i < size; ++i) {
            writeVertex(r.vertices[first + i], xyz + vertexOf(group.at[i]) * stride, m, carry,
                        order, rgba);
            r.indices[k][r.indexCount[k] + i] = static_cast<std::uint16_t>(first + i);
        }
        commit(d.kind, translucent, size, size);
    });
}

void drawFromBuffers(const DrawStyle& draw, PrimitiveMode mode, unsigned int vertexBuffer,
                     std::size_t count, unsigned int indexBuffer, bool shortIndices,
                     std::size_t indexCount, bool flat) {
    // The vertices are in GL's buffer and are not read here, so `flat` is the caller's word for
    // what drawShape finds by looking at each z.
    if (count == 0 || !rendererReady()) {
        return;
    }
    bool translucent = false;
    RunState run = shapeState(draw, flat, translucent);
    // For an affine matrix shapeState leaves 0, which stands for vertices already carried; those
    // in the buffer are not.
    run.model = draw.matrixRevision; // always the program's to apply here
    const float order = run.ordered ? nextOrder() : 0.0f;
    auto& r = renderer();
    // Ordered shapes of the stream may wait under an opaque mesh: their depths keep them
    // under it. A translucent one blends over what is in the picture, so that must be all.
    if (r.vertexCount > 0 && !(run.ordered && r.run.ordered && !translucent)) {
        flushStream();
    }
    // The mesh is drawn at once rather than sorted into a translucent list, so blending has to be
    // on even for an ordered one, where shapeState left it off.
    run.blend = translucent;
    // A mesh can be the context's first draw, so the programs may not exist yet. If one was
    // refused, the mesh is dropped.
    if (!ensureObjects()) {
        return;
    }
    applyRunState(run, draw.matrix);
    bindArrayBuffer(vertexBuffer);
    // Positions are packed x, y, z floats, 12 bytes apart. GL ties the attribute to the array
    // buffer bound at this moment, so the bind must come first.
    setAttributeArray(PositionAttribute, 3, GL_FLOAT, false, 3 * sizeof(float), 0);
    // The buffer holds positions alone. Left enabled, these arrays would still read from whichever
    // buffer they were last set to; disabled, colour and order come from the constants set below.
    disableAttributeArray(ColorAttribute);
    disableAttributeArray(TexCoordAttribute);
    disableAttributeArray(OrderAttribute);
    std::uint8_t rgba[4];
    packColor(draw.style.color, rgba);
    setConstantColor(rgba);
    setConstantOrder(order);
    if (indexCount > 0) {
        bindElementBuffer(indexBuffer);
        // With an element buffer bound, the null pointer is an offset: start at the buffer's first
        // index.
        glDrawElements(glPrimitive(mode), static_cast<GLsizei>(indexCount),
                       shortIndices ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, nullptr);
    } else {
        glDrawArrays(glPrimitive(mode), 0, static_cast<GLsizei>(count));
    }
    countDrawCall();
}

void drawTexturedQuad(unsigned int texture, const Color& color, float x0, float y0, float x1,
                      float y1, float u0, float v0, float u1, float v1) {
    RunState run;
    run.texture = texture;
    run.blend = true;
    run.pixelView = true;
    auto& r = renderer();
    // The corners are already in place, so the identity goes with a run whose model stays 0. The
    // quad waits in the stream like any shape.
    const std::size_t first = reserve(run, identityMatrix, StreamKind::Triangles, false, 4, 6);
    std::uint16_t* out = &r.indices[int(StreamKind::Triangles)][r.indexCount[0]];
    // Two triangles sharing the diagonal from corner 0 to corner 2: with first = 40 the indices
    // are 40, 41, 42, 40, 42, 43.
    for (const std::size_t corner : {0, 1, 2, 0, 2, 3}) {
        *out++ = static_cast<std::uint16_t>(first + corner);
    }
    commit(StreamKind::Triangles, false, 4, 6);
    StreamVertex* v = &r.vertices[first];
    std::uint8_t rgba[4];
    packColor(color, rgba);
    // The corners go round the rectangle, as the index pattern above expects. Another sequence
    // would make the triangles overlap and leave a gap.
    const float corners[4][4] = {
        {x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
    for (int i = 0; i < 4; ++i) {
        v[i].x = corners[i][0];
        v[i].y = corners[i][1];
        v[i].p = corners[i][2];
        v[i].q = corners[i][3];
        std::memcpy(v[i].rgba, rgba, 4);
    }
}

// The drawers' GPU objects.

unsigned int makeAlphaTexture(int width, int height, const unsigned char* alpha) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // Binding through the cache keeps its record true; the calls below act on the bound texture.
    setTexture(texture);
    // GL's default minifying filter needs mipmaps, and only level 0 is uploaded, so without this
    // the texture would be incomplete. OpenGL ES 2 also requires the edge clamping below for sizes
    // that are not powers of two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, width, height, 0, GL_ALPHA, GL_UNSIGNED_BYTE, alpha);
    return texture;
}

void deleteTexture(unsigned int texture) {
    // GL may hand a deleted name out again. If the cache still held it, binding the new texture
    // would be skipped as already done.
    forgetTexture(texture);
    glDeleteTextures(1, &texture);
}

unsigned int makeBuffer() {
    // This reserves just a name; the buffer gets its storage when one of the fill functions below
    // is called.
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    return buffer;
}

void fillVertexBuffer(unsigned int buffer, const void* data, std::size_t bytes, int usage) {
    bindArrayBuffer(buffer);
    // Replaces the buffer's whole contents and size, so this is no way to update a part. `usage`
    // can be cast directly because the hints are asserted to equal GL's numbers.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, static_cast<GLenum>(usage));
}

void fillIndexBuffer(unsigned int buffer, const void* data, std::size_t bytes, int usage) {
    bindElementBuffer(buffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data,
                 static_cast<GLenum>(usage));
}

void deleteBuffer(unsigned int buffer) {
    // Forgotten first for the same reason as in deleteTexture: a reused name must not look already
    // bound.
    forgetBuffer(buffer);
    glDeleteBuffers(1, &buffer);
}

} // namespace stage::detail
