// The decomposition of every primitive mode and polygon render mode into the stream's
// triangles, lines and points, on its own without GL: for a few element counts each, what
// kind of primitive comes out, how many elements each has, and which elements, in order.
#include "render/primitives.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace {

using namespace stage;
using detail::StreamKind;

struct Case {
    PrimitiveMode mode;
    PolyRenderMode render;
    std::size_t n; // elements
    bool polygon;
    StreamKind kind;
    int groupSize;
    std::size_t primitives;
    std::vector<std::size_t> elements; // every group's, end to end
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << "mode " << int(c.mode) << ", render mode " << int(c.render) << ", " << c.n
               << " elements";
}

using M = PrimitiveMode;
constexpr auto Fill = PolyRenderMode::Fill;
constexpr auto Wireframe = PolyRenderMode::Wireframe;
constexpr auto Corners = PolyRenderMode::Points;
constexpr auto Triangles = StreamKind::Triangles;
constexpr auto Lines = StreamKind::Lines;
constexpr auto Points = StreamKind::Points;

TEST(Primitives, EachModeAndRenderModeBreaksIntoTheStreamsPrimitivesAsGlDrawsThem) {
    const Case cases[] = {
        // Triangles: three elements each; a remainder draws nothing.
        {M::Triangles, Fill, 6, true, Triangles, 3, 2, {0, 1, 2, 3, 4, 5}},
        {M::Triangles, Fill, 7, true, Triangles, 3, 2, {0, 1, 2, 3, 4, 5}},
        {M::Triangles, Fill, 2, true, Triangles, 3, 0, {}},
        {M::Triangles, Wireframe, 3, true, Lines, 6, 1, {0, 1, 1, 2, 2, 0}},
        {M::Triangles, Corners, 3, true, Points, 3, 1, {0, 1, 2}},
        // A strip turns every other triangle round, so that all keep one winding.
        {M::TriangleStrip, Fill, 5, true, Triangles, 3, 3, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        {M::TriangleStrip, Fill, 2, true, Triangles, 3, 0, {}},
        {M::TriangleStrip, Wireframe, 4, true, Lines, 6, 2, {0, 1, 1, 2, 2, 0, 2, 1, 1, 3, 3, 2}},
        {M::TriangleStrip, Corners, 4, true, Points, 3, 2, {0, 1, 2, 2, 1, 3}},
        // A fan shares its first element.
        {M::TriangleFan, Fill, 5, true, Triangles, 3, 3, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {M::TriangleFan, Wireframe, 4, true, Lines, 6, 2, {0, 1, 1, 2, 2, 0, 0, 2, 2, 3, 3, 0}},
        {M::TriangleFan, Corners, 4, true, Points, 3, 2, {0, 1, 2, 0, 2, 3}},
        {M::TriangleFan, Fill, 0, true, Triangles, 3, 0, {}},
        // Lines and points ignore the render mode.
        {M::Lines, Fill, 5, false, Lines, 2, 2, {0, 1, 2, 3}},
        {M::Lines, Wireframe, 4, false, Lines, 2, 2, {0, 1, 2, 3}},
        {M::Lines, Corners, 1, false, Lines, 2, 0, {}},
        {M::LineStrip, Fill, 4, false, Lines, 2, 3, {0, 1, 1, 2, 2, 3}},
        {M::LineStrip, Corners, 1, false, Lines, 2, 0, {}},
        // A loop closes back to its first element.
        {M::LineLoop, Fill, 3, false, Lines, 2, 3, {0, 1, 1, 2, 2, 0}},
        {M::LineLoop, Wireframe, 2, false, Lines, 2, 2, {0, 1, 1, 0}},
        {M::LineLoop, Fill, 1, false, Lines, 2, 0, {}},
        {M::Points, Fill, 3, false, Points, 1, 3, {0, 1, 2}},
        {M::Points, Wireframe, 2, false, Points, 1, 2, {0, 1}},
        {M::Points, Corners, 0, false, Points, 1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c);
        EXPECT_EQ(detail::isPolygonMode(c.mode), c.polygon);
        const detail::Decomposition d = detail::decompose(c.mode, c.render);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.groupSize, c.groupSize);
        EXPECT_EQ(detail::primitiveCount(c.mode, c.n), c.primitives);
        std::size_t groups = 0;
        std::vector<std::size_t> elements;
        detail::forEachGroup(c.mode, c.render, c.n, [&](const detail::Group& group) {
            ++groups;
            EXPECT_EQ(group.size, c.groupSize) << "in group " << groups;
            elements.insert(elements.end(), group.at, group.at + group.size);
        });
        EXPECT_EQ(groups, c.primitives);
        EXPECT_EQ(elements, c.elements);
    }
}

} // namespace
