// The renderer's vertex stream: room for a shape (reserve, then commit), the run of one state
// it joins, the depth that keeps flat shapes in the order they were drawn, and the flush that
// sends a run to GL (flushStream, in renderer.h). The drawers of renderer.cpp fill it.
// Internal to stage.
#pragma once

#include "render/renderer_state.h"

#include <cstddef>

namespace stage::detail {

/// Indices are 16 bits, which every GL takes.
constexpr std::size_t maxStreamVertices = 65536;

/// Drops the shapes collected and not drawn.
void discardStream();

/// The depth of the next ordered shape: nearer than every one before it since the depth
/// buffer was cleared. The shapes so far are drawn first when the depths run out.
float nextOrder();

/// The program for `run` in use with its state, and the depth test as run.ordered says.
/// `model` is the model matrix of revision run.model, unless that is 0 (the identity).
void applyRunState(const RunState& run, const Matrix4& model);

/// The index list of a shape of `kind` in the current run.
int listOf(StreamKind kind, bool translucent);

/// Room for a shape of `vertices` vertices and `indices` indices of `kind` in a run of
/// `run`, whose model matrix is `model` when run.model is not 0: the run so far is drawn
/// first when the shape cannot join it. Returns the first vertex's index; the caller writes
/// the vertices at it and the indices at the end of its list (listOf), then commits them.
std::size_t reserve(const RunState& run, const Matrix4& model, StreamKind kind, bool translucent,
                    std::size_t vertices, std::size_t indices);

/// Takes in the `vertices` vertices and `indices` indices written after reserve().
void commit(StreamKind kind, bool translucent, std::size_t vertices, std::size_t indices);

/// One more GL draw call, for stage::getDrawCallCount.
void countDrawCall();

} // namespace stage::detail
