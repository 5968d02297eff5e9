// Paths and their tessellation (no GL needed), and Mesh and VboMesh drawn in a hidden window.
#define GL_GLEXT_PROTOTYPES // glGetBufferParameteriv, to read a buffer's usage hint back

#include "gl_fixture.h"
#include "stage/mesh.h"
#include "stage/path.h"
#include "stage/utils.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace stage;
using namespace gltest;

// --- Tessellation ---------------------------------------------------------------------------

struct Triangle {
    Vec3f a, b, c;
};

std::vector<Triangle> trianglesOf(const Mesh& mesh) {
    std::vector<Triangle> out;
    const auto& v = mesh.getVertices();
    const auto& i = mesh.getIndices();
    for (std::size_t k = 0; k + 2 < i.size(); k += 3) {
        out.push_back({v.at(i[k]), v.at(i[k + 1]), v.at(i[k + 2])});
    }
    return out;
}

float area(const Triangle& t) {
    return std::abs((t.b.x - t.a.x) * (t.c.y - t.a.y) - (t.c.x - t.a.x) * (t.b.y - t.a.y)) / 2;
}

bool inside(const Triangle& t, float x, float y) {
    const auto side = [&](const Vec3f& p, const Vec3f& q) {
        return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
    };
    const float d1 = side(t.a, t.b), d2 = side(t.b, t.c), d3 = side(t.c, t.a);
    return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

bool covered(const std::vector<Triangle>& ts, float x, float y) {
    return std::any_of(ts.begin(), ts.end(), [&](const Triangle& t) { return inside(t, x, y); });
}

float totalArea(const std::vector<Triangle>& ts) {
    float sum = 0;
    for (const Triangle& t : ts) {
        sum += area(t);
    }
    return sum;
}

Path outline(const std::vector<std::vector<Vec3f>>& outlines, WindingRule rule = WindingRule::Odd) {
    Path path;
    path.setWindingRule(rule);
    for (const auto& points : outlines) {
        path.moveTo(points.front());
        for (std::size_t i = 1; i < points.size(); ++i) {
            path.lineTo(points[i]);
        }
        path.close();
    }
    return path;
}

TEST(Tessellation, ARectangleOutlineIsTwoTrianglesOverItsFourCorners) {
    const Rectangle r(-6, -3, 12, 6);
    Path path;
    path.moveTo(r.getTopLeft());
    path.lineTo(r.getTopRight());
    path.lineTo(r.getBottomRight());
    path.lineTo(r.getBottomLeft());
    path.close();

    const Mesh& mesh = path.getTessellation();
    EXPECT_EQ(mesh.getMode(), PrimitiveMode::Triangles);
    ASSERT_EQ(mesh.getNumIndices(), 6u);
    std::vector<Vec3f> corners = mesh.getVertices();
    const auto order = [](const Vec3f& a, const Vec3f& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    };
    std::sort(corners.begin(), corners.end(), order);
    const std::vector<Vec3f> expected{{-6, -3}, {-6, 3}, {6, -3}, {6, 3}};
    EXPECT_EQ(corners, expected); // exactly the corners, nothing made up

    const auto triangles = trianglesOf(mesh);
    for (const Triangle& t : triangles) {
        EXPECT_FLOAT_EQ(area(t), 36.0f) << "a degenerate or overlapping triangle";
    }
    EXPECT_FLOAT_EQ(totalArea(triangles), 72.0f);
}

struct ShapeCase {
    const char* name;
    std::vector<std::vector<Vec3f>> outlines;
    WindingRule rule;
    float area; // < 0: not checked
    std::vector<Vec3f> in;
    std::vector<Vec3f> out;
};

void PrintTo(const ShapeCase& c, std::ostream* out) {
    *out << c.name;
}

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, TrianglesCoverTheInsideByTheWindingRule) {
    const ShapeCase& c = GetParam();
    const Path path = outline(c.outlines, c.rule);
    const Mesh& mesh = path.getTessellation();
    const auto triangles = trianglesOf(mesh);
    ASSERT_FALSE(triangles.empty());
    for (const Vec3f& v : mesh.getVertices()) {
        EXPECT_EQ(v.z, 0.0f);
    }
    if (c.area >= 0) {
        EXPECT_NEAR(totalArea(triangles), c.area, 1e-3) << "triangles overlap or leave gaps";
    }
    for (const Vec3f& p : c.in) {
        EXPECT_TRUE(covered(triangles, p.x, p.y)) << p.x << ", " << p.y << " should be inside";
    }
    for (const Vec3f& p : c.out) {
        EXPECT_FALSE(covered(triangles, p.x, p.y)) << p.x << ", " << p.y << " should be outside";
    }
}

// A five-pointed star drawn in one stroke: its outline crosses itself, so GLU has to make
// the crossing points (the combine callback), and the centre is wound twice.
const std::vector<Vec3f> star = [] {
    std::vector<Vec3f> points;
    for (int i = 0; i < 5; ++i) {
        const double a = -pi / 2 + i * 4 * pi / 5;
        points.push_back({float(50 + 40 * std::cos(a)), float(50 + 40 * std::sin(a))});
    }
    return points;
}();

INSTANTIATE_TEST_SUITE_P(
    , Shapes,
    ::testing::Values(
        ShapeCase{"concaveL",
                  {{{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 30}, {0, 30}}},
                  WindingRule::Odd,
                  500,
                  {{5, 25}, {25, 5}, {5, 5}},
                  {{20, 20}, {11, 11}, {29, 29}}},
        ShapeCase{"squareWithHole",
                  {{{0, 0}, {40, 0}, {40, 40}, {0, 40}}, {{10, 10}, {30, 10}, {30, 30}, {10, 30}}},
                  WindingRule::Odd,
                  1200,
                  {{5, 5}, {35, 20}},
                  {{20, 20}, {45, 20}}},
        ShapeCase{"starOdd", {star}, WindingRule::Odd, -1, {{50, 15}, {85, 38}}, {{50, 50}}},
        ShapeCase{"starNonZero", {star}, WindingRule::NonZero, -1, {{50, 15}, {50, 50}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Tessellation, CrossingOutlinesGetVerticesAtTheCrossings) {
    const Path path = outline({star});
    const Mesh& mesh = path.getTessellation();
    EXPECT_GT(mesh.getNumVertices(), star.size());
}

TEST(Tessellation, FollowsChangesToThePath) {
    Path path = outline({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}});
    EXPECT_FLOAT_EQ(totalArea(trianglesOf(path.getTessellation())), 100);

    path.moveTo({20, 0, 5}); // a second square, off the plane: flattened to z = 0
    path.lineTo({30, 0, 5});
    path.lineTo({30, 10, 5});
    path.lineTo({20, 10, 5});
    path.close();
    const Mesh& two = path.getTessellation();
    EXPECT_FLOAT_EQ(totalArea(trianglesOf(two)), 200);
    for (const Vec3f& v : two.getVertices()) {
        EXPECT_EQ(v.z, 0.0f);
    }

    // Overlapping squares: the overlap is wound twice.
    Path overlap =
        outline({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{5, 0}, {15, 0}, {15, 10}, {5, 10}}});
    EXPECT_FLOAT_EQ(totalArea(trianglesOf(overlap.getTessellation())), 100);
    overlap.setWindingRule(WindingRule::NonZero);
    EXPECT_FLOAT_EQ(totalArea(trianglesOf(overlap.getTessellation())), 150);

    overlap.clear();
    EXPECT_EQ(overlap.getTessellation().getNumVertices(), 0u);
}

// Three sides of a square, never closed.
Path openSquare(float x, float y, float side) {
    Path path;
    path.moveTo({x, y});
    path.lineTo({x + side, y});
    path.lineTo({x + side, y + side});
    path.lineTo({x, y + side});
    return path;
}

TEST(Tessellation, AFillClosesAnOpenOutline) {
    const Path path = openSquare(0, 0, 10);
    const auto triangles = trianglesOf(path.getTessellation());
    EXPECT_FLOAT_EQ(totalArea(triangles), 100);
    EXPECT_TRUE(covered(triangles, 2, 8)); // beside the edge that close() would have drawn
}

TEST(PathOutlines, MoveToLineToAndCloseBuildOutlines) {
    Path path;
    EXPECT_TRUE(path.isFilled());
    EXPECT_EQ(path.getWindingRule(), WindingRule::Odd);

    path.lineTo({1, 1}); // no outline yet: starts one here
    path.lineTo({2, 1});
    path.lineTo({2, 2});
    path.close();
    path.lineTo({5, 5}); // after a close: a new outline from the last point
    path.moveTo({9, 9});
    path.lineTo({9, 8});

    const std::vector<std::vector<Vec3f>> expected{
        {{1, 1}, {2, 1}, {2, 2}}, {{2, 2}, {5, 5}}, {{9, 9}, {9, 8}}};
    EXPECT_EQ(path.getOutlines(), expected);
}

// --- Drawing meshes -------------------------------------------------------------------------

enum class Storage { Client, Buffers };

struct MeshCase {
    const char* name;
    Storage storage;
    bool indexed;
};

void PrintTo(const MeshCase& c, std::ostream* out) {
    *out << c.name;
}

/// A 20 x 20 square at (x, y), with or without indices.
std::unique_ptr<Mesh> square(const MeshCase& c, float x, float y) {
    std::unique_ptr<Mesh> mesh =
        c.storage == Storage::Buffers ? std::make_unique<VboMesh>() : std::make_unique<Mesh>();
    if (c.indexed) {
        mesh->addVertices(quad(x, y, 20, 20).getVertices());
        mesh->addIndices(quad(x, y, 20, 20).getIndices());
    } else {
        mesh->setMode(PrimitiveMode::TriangleStrip);
        mesh->addVertices({{x, y}, {x + 20, y}, {x, y + 20}, {x + 20, y + 20}});
    }
    return mesh;
}

class MeshDraws : public GlTest, public ::testing::WithParamInterface<MeshCase> {};

TEST_P(MeshDraws, FilledWhateverTheFillSettingWhichStaysAsItWas) {
    noFill();
    setColor(255, 0, 0);
    const auto mesh = square(GetParam(), 40, 40);
    mesh->draw();
    EXPECT_FALSE(getStyle().filled);

    const Image image = readBack();
    EXPECT_TRUE(pixelNear(image, 50, 50, red)) << "the inside is not filled";
    EXPECT_TRUE(pixelNear(image, 40, 40, red));
    EXPECT_TRUE(pixelNear(image, 59, 59, red));
    EXPECT_TRUE(pixelNear(image, 60, 50, white));
    EXPECT_TRUE(pixelNear(image, 50, 39, white));
}

TEST_P(MeshDraws, AWireframeDrawLeavesLaterShapesFilled) {
    setColor(0, 0, 255);
    square(GetParam(), 40, 40)->drawWireframe();
    fill();
    setColor(255, 0, 0);
    square(GetParam(), 100, 40)->draw();

    const Image image = readBack();
    EXPECT_TRUE(pixelNear(image, 44, 50, white)) << "a wireframe has no inside";
    // The left edge runs along x = 40, between two columns.
    EXPECT_TRUE(image.at(39, 50) == blue || image.at(40, 50) == blue) << "no wireframe edges";
    EXPECT_TRUE(pixelNear(image, 104, 46, red)) << "filled after a wireframe"; // off both diagonals
}

TEST_P(MeshDraws, APointsDrawLightsTheCornersAlone) {
    setColor(0, 0, 255);
    square(GetParam(), 40, 40)->draw(PolyRenderMode::Points);
    const Image image = readBack();
    // A point on a pixel's corner lights one of the four pixels round it.
    for (const auto& corner : {std::array<int, 2>{40, 40}, {60, 40}, {40, 60}, {60, 60}}) {
        bool lit = false;
        for (int dy = -1; dy <= 0; ++dy) {
            for (int dx = -1; dx <= 0; ++dx) {
                lit |= image.at(corner[0] + dx, corner[1] + dy) == blue;
            }
        }
        EXPECT_TRUE(lit) << "no point at " << corner[0] << ", " << corner[1];
    }
    EXPECT_TRUE(pixelNear(image, 50, 50, white)) << "points have no inside";
    EXPECT_TRUE(pixelNear(image, 50, 40, white)) << "points have no edges";
}

INSTANTIATE_TEST_SUITE_P(, MeshDraws,
                         ::testing::Values(MeshCase{"meshIndexed", Storage::Client, true},
                                           MeshCase{"meshStrip", Storage::Client, false},
                                           MeshCase{"vboIndexed", Storage::Buffers, true},
                                           MeshCase{"vboStrip", Storage::Buffers, false}),
                         [](const auto& info) { return std::string(info.param.name); });

using VboMeshes = GlTest;

/// A filled w x h rectangle at (x, y) as a grid of 8 x 8 cells: 81 vertices, more than a
/// VboMesh draws with the other shapes, so that it draws from its own buffers.
Mesh grid(float x, float y, float w, float h) {
    constexpr int cells = 8;
    Mesh mesh;
    for (int row = 0; row <= cells; ++row) {
        for (int column = 0; column <= cells; ++column) {
            mesh.addVertex({x + w * column / cells, y + h * row / cells});
        }
    }
    for (std::uint32_t row = 0; row < cells; ++row) {
        for (std::uint32_t column = 0; column < cells; ++column) {
            const std::uint32_t corner = row * (cells + 1) + column;
            mesh.addTriangle(corner, corner + 1, corner + cells + 2);
            mesh.addTriangle(corner, corner + cells + 2, corner + cells + 1);
        }
    }
    return mesh;
}

/// How many buffer objects the context holds, by GL's own count of the names in use (the
/// names GL hands out here are small numbers).
int bufferObjects() {
    int count = 0;
    for (GLuint name = 1; name <= 4096; ++name) {
        count += glIsBuffer(name) == GL_TRUE;
    }
    return count;
}

TEST_F(VboMeshes, UploadAtTheFirstDrawAfterAChange) {
    VboMesh mesh;
    EXPECT_EQ(mesh.getUsage(), GL_STATIC_DRAW);
    mesh = grid(10, 10, 20, 20);
    EXPECT_FALSE(mesh.isUploaded());
    setColor(255, 0, 0);
    mesh.draw();
    EXPECT_TRUE(mesh.isUploaded());
    mesh.draw();
    EXPECT_TRUE(mesh.isUploaded());

    mesh.addVertex({0, 0});
    EXPECT_FALSE(mesh.isUploaded()) << "a change left the buffers marked current";
    mesh.setUsage(GL_DYNAMIC_DRAW);
    EXPECT_EQ(mesh.getUsage(), GL_DYNAMIC_DRAW);
    mesh.draw();
    EXPECT_TRUE(mesh.isUploaded());
    mesh.clear();
    EXPECT_FALSE(mesh.isUploaded());
}

// The usage hint of the buffer bound to `target`, as GL keeps it.
GLint boundBufferUsage(GLenum target) {
    GLint usage = 0;
    glGetBufferParameteriv(target, GL_BUFFER_USAGE, &usage);
    return usage;
}

TEST_F(VboMeshes, TheUsageHintReachesBothBuffers) {
    const struct {
        int hint;
        GLint gl;
    } cases[] = {
        {StaticDraw, GL_STATIC_DRAW}, {DynamicDraw, GL_DYNAMIC_DRAW}, {StreamDraw, GL_STREAM_DRAW}};
    VboMesh mesh;
    mesh = grid(10, 10, 20, 20); // indexed: a vertex and an index buffer
    for (const auto& c : cases) {
        mesh.setUsage(c.hint); // a mesh already uploaded specifies its buffers again
        mesh.draw();           // which leaves both buffers bound
        GLint vertexBuffer = 0, indexBuffer = 0;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &vertexBuffer);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &indexBuffer);
        ASSERT_NE(vertexBuffer, 0);
        ASSERT_NE(indexBuffer, 0);
        EXPECT_EQ(boundBufferUsage(GL_ARRAY_BUFFER), c.gl) << c.hint;
        EXPECT_EQ(boundBufferUsage(GL_ELEMENT_ARRAY_BUFFER), c.gl) << c.hint;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(VboMeshes, OnlyAMeshDrawnFromItsBuffersMakesAny) {
    setColor(255, 0, 0);
    drawCircle(300, 200, 5);
    flushDrawing(); // the stream's own buffers, made at its first draw
    const int before = bufferObjects();

    // The sketch's rectangles: four vertices each, drawn with the other shapes.
    std::vector<VboMesh> rectangles(100);
    for (std::size_t i = 0; i < rectangles.size(); ++i) {
        rectangles[i] = quad(2.0f * float(i % 10), 100 + 2.0f * float(i / 10), 2, 2);
        rectangles[i].draw();
    }
    VboMesh large;
    large = grid(100, 10, 40, 40);
    large.drawWireframe(); // outlines come from the stream too
    flushDrawing();
    EXPECT_EQ(bufferObjects(), before) << "buffers made for meshes drawn from the stream";
    EXPECT_FALSE(rectangles[0].isUploaded());
    EXPECT_FALSE(large.isUploaded());

    large.draw(); // filled, from a vertex and an index buffer of its own
    EXPECT_TRUE(large.isUploaded());
    EXPECT_EQ(bufferObjects(), before + 2);
    const Image image = readBack();
    EXPECT_TRUE(pixelNear(image, 1, 101, red)) << "a rectangle is not drawn";
    EXPECT_TRUE(pixelNear(image, 120, 30, red)) << "the large mesh is not drawn";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

/// A mesh of `count` vertices with two triangles: one of its last three vertices, round
/// (250, 40), and one whose first index `past` lies past the vertices, round (80, 80) if drawn
/// from a vertex at the origin. Every other vertex is at the origin. 131072 is wrapped to 0 by
/// 16 bits; `count` is the vertex just past the buffer, where the stream has the next shape's
/// first vertex.
template <class M> M withAnIndexPastItsVertices(std::size_t count, std::uint32_t past) {
    M mesh;
    std::vector<Vec3f> vertices(count, Vec3f{0, 0});
    const auto last = static_cast<std::uint32_t>(count - 1);
    vertices[last - 4] = {200, 100};
    vertices[last - 3] = {100, 200};
    vertices[last - 2] = {200, 20};
    vertices[last - 1] = {300, 20};
    vertices[last] = {250, 100};
    mesh.addVertices(vertices);
    mesh.addTriangle(last - 2, last - 1, last);
    mesh.addTriangle(past, last - 4, last - 3);
    return mesh;
}

TEST_F(VboMeshes, APrimitiveWithAnIndexPastTheVerticesIsLeftOutAsTheStreamLeavesItOut) {
    // Both sides of 16-bit indices' reach, and 32-bit indices; a mesh small enough to go
    // with the stream's other shapes.
    for (const std::size_t count : {8u, 65535u, 65536u, 70000u}) {
        for (const std::uint32_t past : {131072u, static_cast<std::uint32_t>(count)}) {
            for (const bool buffers : {false, true}) {
                SCOPED_TRACE(::testing::Message() << count << " vertices, index " << past << ", "
                                                  << (buffers ? "VboMesh" : "Mesh"));
                beginFrame();
                setColor(255, 0, 0);
                if (buffers) {
                    withAnIndexPastItsVertices<VboMesh>(count, past).draw();
                } else {
                    withAnIndexPastItsVertices<Mesh>(count, past).draw();
                }
                // A shape after it, whose first vertex is at the origin.
                drawLine(0, 0, 2, 0);
                const Image image = readBack();
                EXPECT_TRUE(pixelNear(image, 250, 40, red)) << "the whole triangle is not drawn";
                EXPECT_TRUE(pixelNear(image, 80, 80, white)) << "an index past the end was drawn";
                EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            }
        }
    }
}

TEST_F(VboMeshes, RedrawAfterAssigningShowsTheNewShape) {
    VboMesh mesh;
    mesh = grid(10, 10, 20, 20);
    setColor(255, 0, 0);
    mesh.draw();

    mesh.clear();
    mesh = grid(100, 100, 20, 20);
    beginFrame();
    mesh.draw();
    const Image image = readBack();
    EXPECT_TRUE(pixelNear(image, 110, 110, red));
    EXPECT_TRUE(pixelNear(image, 20, 20, white)) << "the old shape was drawn";
}

TEST_F(VboMeshes, TheirBuffersGoWithThem) {
    destroyWindow();
    open(hiddenWindow()); // a new context, whose first buffer names the meshes take
    GLint vertexBuffer = 0, indexBuffer = 0;
    int held = 0;
    {
        VboMesh indexed, plain;
        indexed = grid(10, 10, 20, 20);
        setColor(255, 0, 0);
        indexed.draw();
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &vertexBuffer);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &indexBuffer);
        ASSERT_TRUE(glIsBuffer(vertexBuffer));
        ASSERT_TRUE(glIsBuffer(indexBuffer));
        plain.addVertices(grid(40, 10, 20, 20).getVertices());
        plain.setMode(PrimitiveMode::Points);
        plain.draw();
        held = bufferObjects();
    }
    EXPECT_FALSE(glIsBuffer(vertexBuffer));
    EXPECT_FALSE(glIsBuffer(indexBuffer));
    EXPECT_EQ(bufferObjects(), held - 3);
    drawCircle(300, 200, 5); // the stream's buffers are still there
    flushDrawing();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(VboMeshes, ACopyDrawsFromBuffersOfItsOwn) {
    VboMesh original;
    original = grid(10, 10, 20, 20);
    setColor(255, 0, 0);
    original.draw();
    {
        VboMesh copy(original);
        EXPECT_FALSE(copy.isUploaded());
        copy.draw();
        EXPECT_TRUE(copy.isUploaded());
    } // the copy's buffers go, the original's stay
    beginFrame();
    original.draw();
    EXPECT_TRUE(pixelNear(readBack(), 20, 20, red));
}

TEST_F(VboMeshes, OutliveTheirContext) {
    auto kept = std::make_unique<VboMesh>();
    *kept = grid(10, 10, 20, 20);
    VboMesh redrawn;
    redrawn = grid(60, 10, 20, 20);
    kept->draw();
    redrawn.draw();

    destroyWindow();
    EXPECT_FALSE(redrawn.isUploaded());
    kept.reset(); // no context: the buffers are forgotten, not deleted

    open(hiddenWindow()); // a new context, whose buffer names mean something else
    setColor(255, 0, 0);
    redrawn.draw();
    EXPECT_TRUE(redrawn.isUploaded());
    EXPECT_TRUE(pixelNear(readBack(), 70, 20, red));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

using PathDraws = GlTest;

TEST_F(PathDraws, FilledDrawsTheInsideAndUnfilledTheOutline) {
    setColor(255, 0, 0);
    Path filled = outline({{{20, 20}, {80, 20}, {80, 80}, {20, 80}}});
    filled.draw();
    Path lines = outline({{{120.5f, 20.5f}, {180.5f, 20.5f}, {180.5f, 80.5f}, {120.5f, 80.5f}}});
    lines.setFilled(false);
    lines.draw();

    const Image image = readBack();
    EXPECT_TRUE(pixelNear(image, 50, 50, red));
    EXPECT_TRUE(pixelNear(image, 150, 50, white));
    EXPECT_TRUE(pixelNear(image, 150, 20, red)); // top edge
    EXPECT_TRUE(pixelNear(image, 120, 50, red)); // the closing edge
}

TEST_F(PathDraws, AnOpenOutlineIsFilledClosedButDrawnOpen) {
    setColor(255, 0, 0);
    openSquare(20, 20, 60).draw();
    Path lines = openSquare(120.5f, 20.5f, 60);
    lines.setFilled(false);
    lines.draw();

    const Image image = readBack();
    EXPECT_TRUE(pixelNear(image, 50, 50, red));
    EXPECT_TRUE(pixelNear(image, 22, 50, red)) << "the fill did not close the outline";
    EXPECT_TRUE(pixelNear(image, 150, 20, red));   // the first side
    EXPECT_TRUE(pixelNear(image, 150, 80, red));   // the last side
    EXPECT_TRUE(pixelNear(image, 150, 50, white)); // no inside
    EXPECT_TRUE(pixelNear(image, 120, 50, white)) << "the open outline was drawn closed";
}

} // namespace
