// The vertex stream (stream.h). Shapes come carried through the current matrix on the CPU,
// with their colour per vertex; the stream goes to GL as one call per run of the same state.
// A run ends where the texture or the view changes, before a clear, a new view or a change of
// multisampling, and at the end of the frame.
//
// Shapes flat in the plane z = 0 (almost everything a 2D sketch draws) take part in one run
// whatever their kind and colour: each takes the next depth of the frame, nearer than every
// shape before it. With the depth test on, the run's opaque triangles, lines and points go to
// GL in one call per kind, then its translucent shapes in the order they were drawn (one call
// per stretch of one kind): a later shape still covers an earlier one, and a translucent one
// blends over exactly the shapes drawn before it. Meshes drawn from their own buffers take a
// depth the same way, and an opaque one need not end such a run. Text and shapes off the
// plane keep the order of the calls instead, one kind and blending per run.
#include "render/stream.h"

#include "render/gl.h"
#include "render/gl_state_cache.h"
#include "render/programs.h"
#include "render/projection.h"
#include "render/renderer.h"

#include <algorithm>
#include <cstddef>

namespace stage::detail {

namespace {

GLenum glKind(StreamKind kind) {
    switch (kind) {
    case StreamKind::Triangles:
        return GL_TRIANGLES;
    case StreamKind::Lines:
        return GL_LINES;
    case StreamKind::Points:
        return GL_POINTS;
    }
    return GL_TRIANGLES;
}

/// Fills the bound buffer of `target` with `bytes` of `data`, into the storage it has when
/// that is large enough: storage made anew each time costs the driver fresh pages to fault
/// in and clear, every frame. `capacity` is the storage's size, kept by the caller.
void upload(GLenum target, std::size_t& capacity, const void* data, std::size_t bytes) {
    if (bytes > capacity) {
        capacity = std::max(bytes, capacity * 2);
        glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

/// Before the first draw by depth since the depth buffer last held another frame's orders.
void prepareDepth() {
    auto& r = renderer();
    if (r.depthNeedsClear) {
        glClear(GL_DEPTH_BUFFER_BIT);
        r.depthNeedsClear = false;
    }
}

} // namespace

void discardStream() {
    auto& r = renderer();
    r.vertexCount = 0;
    std::fill(std::begin(r.indexCount), std::end(r.indexCount), std::size_t(0));
    r.segmentCount = 0;
}

void countDrawCall() {
    ++renderer().drawCalls;
}

// In normalised device coordinates from 1 towards -1, in steps that the depth buffer keeps
// apart.
float nextOrder() {
    auto& r = renderer();
    if (r.orders + 1 >= r.orderCapacity) {
        flushStream(); // the shapes so far, by the depths they have
        r.orders = 0;
        r.depthNeedsClear = true;
    }
    const std::uint32_t k = ++r.orders;
    return static_cast<float>(1.0 - 2.0 * double(k) / double(r.orderCapacity));
}

void applyRunState(const RunState& run, const Matrix4& model) {
    auto& r = renderer();
    const ProgramKind kind = run.texture != 0 ? TextProgram : ShapeProgram;
    const RendererState::Program& program = r.programs[kind];
    useProgram(program.id);
    setBlending(run.blend);
    setDepthTest(run.ordered);
    if (run.ordered) {
        prepareDepth();
    }
    if (run.texture != 0) {
        setTexture(run.texture);
    } else {
        setOrderedUniform(kind, program.orderedUniform, run.ordered);
    }
    if (run.pixelView) {
        setMatrixUniform(kind, program.matrixUniform, r.pixelProjection, r.pixelProjectionRevision,
                         model, run.model);
    } else {
        setMatrixUniform(kind, program.matrixUniform, r.projection, r.projectionRevision, model,
                         run.model);
    }
}

int listOf(StreamKind kind, bool translucent) {
    return renderer().run.ordered && translucent ? translucentList : static_cast<int>(kind);
}

std::size_t reserve(const RunState& run, const Matrix4& model, StreamKind kind, bool translucent,
                    std::size_t vertices, std::size_t indices) {
    auto& r = renderer();
    if (r.vertexCount > 0 && (run != r.run || (!run.ordered && kind != r.runKind) ||
                              r.vertexCount + vertices > maxStreamVertices)) {
        flushStream();
    }
    if (r.vertexCount == 0) {
        r.run = run;
        r.runKind = kind;
        if (run.model != 0) {
            r.runModel = model;
        }
    }
    // Grown by doubling and kept: after the first frames the stream allocates nothing.
    if (r.vertices.size() < r.vertexCount + vertices) {
        r.vertices.resize(std::max(r.vertices.size() * 2, r.vertexCount + vertices));
    }
    const int k = listOf(kind, translucent);
    auto& list = r.indices[k];
    if (list.size() < r.indexCount[k] + indices) {
        list.resize(std::max(list.size() * 2, r.indexCount[k] + indices));
    }
    return r.vertexCount;
}

void commit(StreamKind kind, bool translucent, std::size_t vertices, std::size_t indices) {
    auto& r = renderer();
    r.vertexCount += vertices;
    const int k = listOf(kind, translucent);
    r.indexCount[k] += indices;
    if (k != translucentList || indices == 0) {
        return;
    }
    if (r.segmentCount > 0 && r.segments[r.segmentCount - 1].kind == kind) {
        r.segments[r.segmentCount - 1].count += indices;
        return;
    }
    if (r.segments.size() == r.segmentCount) {
        r.segments.resize(std::max<std::size_t>(8, r.segments.size() * 2));
    }
    r.segments[r.segmentCount++] = {kind, indices};
}

void flushStream() {
    auto& r = renderer();
    if (r.vertexCount == 0) {
        return;
    }
    if (!rendererReady() || !ensureObjects()) {
        discardStream();
        return;
    }
    applyRunState(r.run, r.run.model == 0 ? identityMatrix : r.runModel);

    bindArrayBuffer(r.vertexBuffer);
    upload(GL_ARRAY_BUFFER, r.vertexBufferSize, r.vertices.data(),
           r.vertexCount * sizeof(StreamVertex));
    constexpr int stride = sizeof(StreamVertex);
    setAttributeArray(ColorAttribute, 4, GL_UNSIGNED_BYTE, true, stride,
                      offsetof(StreamVertex, rgba));
    if (r.run.texture != 0) {
        setAttributeArray(PositionAttribute, 2, GL_FLOAT, false, stride, offsetof(StreamVertex, x));
        setAttributeArray(TexCoordAttribute, 2, GL_FLOAT, false, stride, offsetof(StreamVertex, p));
        disableAttributeArray(OrderAttribute);
    } else {
        setAttributeArray(PositionAttribute, 3, GL_FLOAT, false, stride, offsetof(StreamVertex, x));
        setAttributeArray(OrderAttribute, 1, GL_FLOAT, false, stride, offsetof(StreamVertex, q));
        disableAttributeArray(TexCoordAttribute);
    }

    // The lists go up end to end in one buffer: one call per kind that has opaque shapes,
    // then one per stretch of translucent shapes of one kind, blended.
    std::size_t total = 0;
    int used = -1;
    for (int k = 0; k <= translucentList; ++k) {
        if (r.indexCount[k] > 0) {
            used = total == 0 ? k : -1;
            total += r.indexCount[k];
        }
    }
    const std::uint16_t* indexData = nullptr;
    if (used >= 0) {
        indexData = r.indices[used].data();
    } else {
        if (r.uploadIndices.size() < total) {
            r.uploadIndices.resize(total);
        }
        std::size_t at = 0;
        for (int k = 0; k <= translucentList; ++k) {
            std::copy_n(r.indices[k].begin(), r.indexCount[k], r.uploadIndices.begin() + at);
            at += r.indexCount[k];
        }
        indexData = r.uploadIndices.data();
    }
    bindElementBuffer(r.indexBuffer);
    upload(GL_ELEMENT_ARRAY_BUFFER, r.indexBufferSize, indexData, total * sizeof(std::uint16_t));
    std::size_t offset = 0;
    const auto draw = [&](StreamKind kind, std::size_t count) {
        glDrawElements(glKind(kind), static_cast<GLsizei>(count), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(offset * sizeof(std::uint16_t)));
        countDrawCall();
        offset += count;
    };
    for (int k = 0; k < streamKindCount; ++k) {
        if (r.indexCount[k] > 0) {
            draw(static_cast<StreamKind>(k), r.indexCount[k]);
        }
    }
    if (r.segmentCount > 0) {
        setBlending(true);
        for (std::size_t i = 0; i < r.segmentCount; ++i) {
            draw(r.segments[i].kind, r.segments[i].count);
        }
    }
    discardStream();
}

std::uint64_t rendererDrawCalls() {
    return renderer().drawCalls;
}

} // namespace stage::detail
