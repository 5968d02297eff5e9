// The decomposition of primitive modes into the stream's primitives (primitives.h).
#include "render/primitives.h"

namespace stage::detail {

bool isPolygonMode(PrimitiveMode mode) {
    return mode == PrimitiveMode::Triangles || mode == PrimitiveMode::TriangleStrip ||
           mode == PrimitiveMode::TriangleFan;
}

Decomposition decompose(PrimitiveMode mode, PolyRenderMode render) {
    if (isPolygonMode(mode)) {
        switch (render) {
        case PolyRenderMode::Fill:
            return {StreamKind::Triangles, 3};
        case PolyRenderMode::Wireframe:
            return {StreamKind::Lines, 6}; // three edges
        case PolyRenderMode::Points:
            return {StreamKind::Points, 3};
        }
    }
    if (mode == PrimitiveMode::Points) {
        return {StreamKind::Points, 1};
    }
    return {StreamKind::Lines, 2};
}

std::size_t primitiveCount(PrimitiveMode mode, std::size_t n) {
    switch (mode) {
    case PrimitiveMode::Triangles:
        // Elements left over make nothing: 8 give 2 triangles.
        return n / 3;
    case PrimitiveMode::TriangleStrip:
    case PrimitiveMode::TriangleFan:
        // Each element from the third on adds a triangle, so 5 make 3. The test comes first
        // because n is unsigned: for 0 or 1 the subtraction would wrap to a huge count.
        return n >= 3 ? n - 2 : 0;
    case PrimitiveMode::Lines:
        return n / 2;
    case PrimitiveMode::LineStrip:
        return n >= 2 ? n - 1 : 0;
    case PrimitiveMode::LineLoop:
        // The closing segment brings the count up to n: 4 elements make 4 segments, and 2 make the
        // same segment there and back.
        return n >= 2 ? n : 0;
    case PrimitiveMode::Points:
        return n;
    }
    return 0;
}

} // namespace stage::detail
