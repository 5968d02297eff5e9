// How each primitive mode, and each polygon render mode, breaks into the stream's triangles,
// lines and points. Pure, with no GL and no state, so that it can be tested on its own; the
// renderer's stream and the meshes' choice of path both ask it. Internal to stage.
#pragma once

#include "stage/types.h"

#include <cstddef>

namespace stage::detail {

/// The primitives the stream draws: filled shapes, lines and points, each a kind of call.
enum class StreamKind { Triangles, Lines, Points };
constexpr int streamKindCount = 3;

/// Whether `mode` draws polygons, which a polygon render mode may draw as outlines or corners.
bool isPolygonMode(PrimitiveMode mode);

/// How a mode and a polygon render mode become primitives of the stream: each primitive of
/// the mode gives a group of `groupSize` elements of the stream's `kind`.
struct Decomposition {
    StreamKind kind;
    int groupSize;
};
/// The most elements in a group: a wireframe triangle's three edges.
constexpr int maxGroupSize = 6;

/// Lines and points ignore `render`.
Decomposition decompose(PrimitiveMode mode, PolyRenderMode render);

/// The number of primitives that `n` elements of `mode` make.
std::size_t primitiveCount(PrimitiveMode mode, std::size_t n);

/// One primitive's group: its positions in the element sequence, `size` of them, which is
/// always decompose()'s groupSize for the mode. The size travels with the positions, so that
/// a reader reads exactly the positions written.
struct Group {
    std::size_t at[maxGroupSize];
    int size;
};

/// Calls emit(group) for each of the primitiveCount(mode, n) primitives, as GL would draw the
/// mode (strips keep their winding, a loop closes, a wireframe draws each triangle's three
/// edges and points its three corners).
template <class Emit>
void forEachGroup(PrimitiveMode mode, PolyRenderMode render, std::size_t n, Emit&& emit) {
    const std::size_t count = primitiveCount(mode, n);
    const bool edges = decompose(mode, render).groupSize == 6;
    Group group;
    const auto triangle = [&](std::size_t a, std::size_t b, std::size_t c) {
        if (edges) {
            group = {{a, b, b, c, c, a}, 6};
        } else {
            group = {{a, b, c}, 3};
        }
        emit(group);
    };
    const auto primitive = [&](std::size_t a, std::size_t b, int size) {
        group = {{a, b}, size};
        emit(group);
    };
    for (std::size_t i = 0; i < count; ++i) {
        switch (mode) {
        case PrimitiveMode::Triangles:
            triangle(3 * i, 3 * i + 1, 3 * i + 2);
            break;
        case PrimitiveMode::TriangleStrip:
            if (i % 2 == 0) {
                triangle(i, i + 1, i + 2);
            } else {
                triangle(i + 1, i, i + 2);
            }
            break;
        case PrimitiveMode::TriangleFan:
            triangle(0, i + 1, i + 2);
            break;
        case PrimitiveMode::Lines:
            primitive(2 * i, 2 * i + 1, 2);
            break;
        case PrimitiveMode::LineStrip:
            primitive(i, i + 1, 2);
            break;
        case PrimitiveMode::LineLoop:
            primitive(i, i + 1 < n ? i + 1 : 0, 2);
            break;
        case PrimitiveMode::Points:
            primitive(i, 0, 1);
            break;
        }
    }
}

} // namespace stage::detail
