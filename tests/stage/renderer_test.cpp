// The renderer's stream: shapes of different kinds go to GL together, in a number of draw
// calls that does not grow with the number of shapes, and the picture is still what drawing
// them one by one in order gives.
#include "gl_fixture.h"
#include "stage/graphics.h"
#include "stage/mesh.h"
#include "stage/text.h"
#include "stage/utils.h"

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace stage;
using namespace gltest;

constexpr float cx = 160.5f; // centres on half pixels put a line on one pixel row
constexpr float cy = 120.5f;

/// A disc of `segments` triangles as a fan, for a VboMesh drawn from its own buffers (more
/// vertices than the stream takes meshes of).
std::unique_ptr<VboMesh> bigDisc(float radius, int segments = 100) {
    auto mesh = std::make_unique<VboMesh>();
    mesh->setMode(PrimitiveMode::TriangleFan);
    mesh->addVertex({cx, cy});
    for (int i = 0; i <= segments; ++i) {
        const double a = 2 * pi * i / segments;
        mesh->addVertex({cx + radius * float(std::cos(a)), cy + radius * float(std::sin(a))});
    }
    return mesh;
}

/// A body as the sketch draws one: a disc, a black radius line over it, the white veil of a
/// sleeping body, and a small rectangle's mesh beside it.
void drawBody(float x, float y, VboMesh& box) {
    setColor(255, 0, 0);
    drawCircle(x, y, 4);
    pushStyle();
    enableAlphaBlending();
    setColor(0);
    drawLine(x, y, x + 4, y);
    setColor(Color(255.0f), 100);
    drawCircle(x, y, 4);
    popStyle();
    pushMatrix();
    translate(x, y + 6);
    setColor(0, 0, 255);
    box.draw();
    popMatrix();
}

using Stream = GlTest;

TEST_F(Stream, DrawCallsDoNotGrowWithTheNumberOfBodies) {
    VboMesh box;
    box = quad(-2, -2, 4, 4);
    const auto callsFor = [&](int bodies) {
        beginFrame();
        const std::uint64_t before = getDrawCallCount();
        for (int i = 0; i < bodies; ++i) {
            drawBody(float(10 + (i * 7) % 300), float(10 + (i * 13) % 220), box);
        }
        flushDrawing();
        return getDrawCallCount() - before;
    };
    const std::uint64_t few = callsFor(5);
    const std::uint64_t many = callsFor(300);
    EXPECT_GT(few, 0u) << "nothing was counted";
    EXPECT_EQ(many, few);
    EXPECT_LE(many, 3u) << "opaque triangles, lines and the veils each need a call at most";
}

/// A shape that covers the pixel (160, 120) in the colour given.
struct Shape {
    const char* name;
    std::function<void(const Color&)> draw;
};

const Shape shapes[] = {
    {"disc",
     [](const Color& c) {
         setColor(c);
         drawCircle(cx, cy, 30);
     }},
    {"line",
     [](const Color& c) {
         setColor(c);
         drawLine(cx - 40, cy, cx + 40, cy);
     }},
    {"bufferedMesh",
     [](const Color& c) {
         setColor(c);
         bigDisc(30)->draw();
     }},
    // Off the plane z = 0 (at the centre of the view, where lifting it moves nothing).
    {"liftedDisc",
     [](const Color& c) {
         setColor(c);
         drawCircle(Vec3f{cx, cy, 50}, 30);
     }},
    {"points",
     [](const Color& c) {
         setColor(c);
         Mesh dots;
         dots.setMode(PrimitiveMode::Points);
         dots.addVertex({cx, cy});
         dots.draw();
     }},
};

struct OrderCase {
    const Shape* first;
    const Shape* second;
};

void PrintTo(const OrderCase& c, std::ostream* out) {
    *out << c.first->name << " then " << c.second->name;
}

class DrawingOrder : public GlTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(DrawingOrder, TheLaterShapeCoversTheEarlierWhateverTheirKinds) {
    const Color earlier(255, 0, 0), later(0, 0, 255);
    GetParam().first->draw(earlier);
    GetParam().second->draw(later);
    const Image image = readBack();
    EXPECT_TRUE(pixelNear(image, 160, 120, rgb(later)));
}

std::vector<OrderCase> everyPair() {
    std::vector<OrderCase> cases;
    for (const Shape& a : shapes) {
        for (const Shape& b : shapes) {
            if (&a != &b) {
                cases.push_back({&a, &b});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(, DrawingOrder, ::testing::ValuesIn(everyPair()), [](const auto& info) {
    return std::string(info.param.first->name) + "Then" + info.param.second->name;
});

// Each flat shape takes the next of the depths that the depth buffer keeps apart; a frame of
// more shapes than those (2^20 with 24 bits) starts them again, and the depths of the shapes
// before must be gone by then, or a late shape lies under an early one.
TEST_F(Stream, AShapeAfterMoreShapesThanTheDepthBufferHasDepthsForCoversTheEarlierOnes) {
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    ASSERT_GT(depthBits, 0);
    ASSERT_LE(depthBits, 24) << "more shapes needed to run out of depths";
    // Tiny and far from the discs: only their depths count. The first disc takes one of the
    // last depths before they run out, the nearest; the second one of the first after.
    const auto others = [](int count) {
        setColor(0, 255, 0);
        for (int i = 0; i < count; ++i) {
            drawLine(1, 1, 2, 1);
        }
    };
    others((1 << 20) - 64);
    setColor(255, 0, 0);
    drawCircle(cx, cy, 20);
    others(128);
    setColor(0, 0, 255);
    drawCircle(cx, cy, 10);
    const Image image = readBack();
    EXPECT_TRUE(pixelNear(image, int(cx), int(cy), blue)) << "the late disc is under the first";
    EXPECT_TRUE(pixelNear(image, int(cx) + 15, int(cy), red));
}

TEST_F(Stream, TranslucentShapesBlendOverWhatWasDrawnBeforeThem) {
    // Opaque shapes that wait in the stream must reach the picture before a translucent one
    // blends over them, and an opaque one after it covers it.
    setColor(255, 0, 0);
    drawCircle(cx, cy, 30);
    setColor(0, 255, 0);
    drawLine(cx - 40, cy + 10, cx + 40, cy + 10);
    enableAlphaBlending();
    setColor(0, 0, 255, 128);
    drawCircle(cx, cy, 20);
    disableAlphaBlending();
    setColor(0);
    drawLine(cx - 40, cy, cx + 40, cy);
    const Image image = readBack();
    EXPECT_TRUE(pixelNear(image, 160, 110, {127, 0, 128})); // blue over the red disc
    EXPECT_TRUE(pixelNear(image, 160, 130, {0, 127, 128})); // blue over the green line
    EXPECT_TRUE(pixelNear(image, 190, 130, {0, 255, 0}));   // the green line over the disc
    EXPECT_TRUE(pixelNear(image, 160, 120, {0, 0, 0}));     // the opaque line over both
}

TEST_F(Stream, ATranslucentShapeLiesOverTheShapesBeforeItAndUnderThoseAfterIt) {
    setColor(255, 0, 0);
    drawCircle(cx, cy, 30);
    enableAlphaBlending();
    setColor(0, 0, 255, 128);
    drawCircle(cx, cy, 20);
    setColor(0, 255, 0);
    drawLine(cx - 40, cy, cx + 40, cy);
    setColor(255, 255, 255, 128);
    drawCircle(cx, cy, 10);
    setColor(0);
    drawLine(cx - 40, cy + 5, cx + 40, cy + 5);
    const Image image = readBack();
    EXPECT_TRUE(pixelNear(image, 160 + 15, 120 - 5, {127, 0, 128}));  // blue over red
    EXPECT_TRUE(pixelNear(image, 160 + 15, 120, {0, 255, 0}));        // the line over blue
    EXPECT_TRUE(pixelNear(image, 160, 120, {255 / 2 + 1, 255, 128})); // white over the line
    EXPECT_TRUE(pixelNear(image, 160, 120 - 5, {191, 127, 191}, 2));  // white over blue
    EXPECT_TRUE(pixelNear(image, 160, 120 + 5, {0, 0, 0}));           // black over white
}

/// `top` at `alpha` over `under`, as GL blends by SRC_ALPHA, ONE_MINUS_SRC_ALPHA.
Rgb over(const Rgb& top, int alpha, const Rgb& under) {
    const auto mix = [&](int t, int u) {
        return int(std::lround((t * alpha + u * (255 - alpha)) / 255.0));
    };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b)};
}

TEST_F(Stream, TextBetweenTranslucentShapesOffThePlaneKeepsItsGlyphs) {
    // Off the plane, translucent shapes and text alike go blended in the order drawn: only
    // the atlas and the pixel view keep the glyphs out of the shapes' run.
    enableAlphaBlending();
    setColor(255, 0, 0, 128);
    drawCircle(Vec3f{cx, cy, 1}, 40);
    setColor(0, 0, 255);
    drawBitmapString("A", 40, 50); // its cell: columns 40 to 47, rows 39 to 52
    setColor(0, 0, 255, 128);
    drawCircle(Vec3f{cx, cy, 1}, 20);
    const Image image = readBack();

    const std::uint8_t* glyph = getBitmapGlyph('A');
    int mismatches = 0;
    for (int row = 0; row < 14; ++row) {
        for (int column = 0; column < 8; ++column) {
            const Rgb expected = (glyph[row] & (0x80 >> column)) != 0 ? blue : white;
            const auto pixel = pixelNear(image, 40 + column, 39 + row, expected);
            if (!pixel && ++mismatches <= 5) {
                ADD_FAILURE() << pixel.message();
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    const Rgb lower = over(red, 128, white);
    EXPECT_TRUE(pixelNear(image, 160 + 30, 120, lower, 2));
    EXPECT_TRUE(pixelNear(image, 160, 120, over(blue, 128, lower), 2));
}

TEST_F(Stream, AShapeAfterMoreVerticesThanSixteenBitIndicesReachLandsWhereItWasDrawn) {
    // 3,000 discs of 22 vertices (the centre and 21 round the rim) are 66,000 vertices in
    // one frame, on a grid 3 pixels apart from (10, 10).
    setColor(255, 0, 0);
    for (int i = 0; i < 3000; ++i) {
        drawCircle(10.5f + float(i % 50 * 3), 10.5f + float(i / 50 * 3), 1);
    }
    setColor(0, 0, 255);
    quad(200, 100, 40, 40).draw();
    const Image image = readBack();
    EXPECT_TRUE(pixelNear(image, 10, 10, red)) << "the first disc";
    EXPECT_TRUE(pixelNear(image, 10 + 49 * 3, 10 + 59 * 3, red)) << "the last disc";
    EXPECT_TRUE(pixelNear(image, 10 + 49 * 3 + 2, 10 + 59 * 3, white));
    EXPECT_TRUE(pixelNear(image, 220, 120, blue)) << "the shape after them";
    EXPECT_TRUE(pixelNear(image, 245, 120, white));
}

class HugeShape : public GlTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HugeShape, OfMoreVerticesThanSixteenBitIndicesReachIsDrawnWhole) {
    // A disc of 100,000 vertices: a fan, or triangles by index. Those past the first 65,536
    // make its last third round, from about 236 degrees.
    const bool indexed = GetParam();
    constexpr int rim = 99999;
    constexpr float radius = 80;
    Mesh disc;
    disc.setMode(indexed ? PrimitiveMode::Triangles : PrimitiveMode::TriangleFan);
    disc.addVertex({cx, cy});
    for (int i = 0; i < rim; ++i) {
        const double a = 2 * pi * i / (rim - 1);
        disc.addVertex({cx + radius * float(std::cos(a)), cy + radius * float(std::sin(a))});
        if (indexed && i > 0) {
            disc.addTriangle(0, std::uint32_t(i), std::uint32_t(i + 1));
        }
    }
    setColor(255, 0, 0);
    disc.draw();
    const Image image = readBack();
    for (int degrees = 0; degrees < 360; degrees += 30) {
        const double a = degrees * pi / 180;
        const auto at = [&](double r) {
            return std::array<int, 2>{int(std::floor(cx + r * std::cos(a))),
                                      int(std::floor(cy + r * std::sin(a)))};
        };
        const auto inside = at(0.9 * radius), outside = at(1.1 * radius);
        EXPECT_TRUE(pixelNear(image, inside[0], inside[1], red)) << degrees << " degrees";
        EXPECT_TRUE(pixelNear(image, outside[0], outside[1], white)) << degrees << " degrees";
    }
}

INSTANTIATE_TEST_SUITE_P(, HugeShape, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "indexed" : "fan"; });

/// What a translucent mesh is drawn over: a shape that covers the pixel (160, 120) and the
/// colour it leaves there.
struct UnderCase {
    const char* name;
    std::function<void()> draw;
    Rgb colour;
};

void PrintTo(const UnderCase& c, std::ostream* out) {
    *out << c.name;
}

class MeshOver : public GlTest, public ::testing::WithParamInterface<UnderCase> {};

TEST_P(MeshOver, ATranslucentMeshFromItsOwnBuffersBlendsOverTheShapeJustBeforeIt) {
    GetParam().draw();
    enableAlphaBlending();
    setColor(0, 0, 255, 128);
    bigDisc(20)->draw(); // 102 vertices: from its own buffers
    const Image image = readBack();
    EXPECT_TRUE(pixelNear(image, 160, 120, over(blue, 128, GetParam().colour), 2));
    EXPECT_TRUE(pixelNear(image, 160 + 30, 120, GetParam().colour, 2));
}

INSTANTIATE_TEST_SUITE_P(, MeshOver,
                         ::testing::Values(UnderCase{"opaqueDisc",
                                                     [] {
                                                         setColor(255, 0, 0);
                                                         drawCircle(cx, cy, 40);
                                                     },
                                                     red},
                                           UnderCase{"translucentDisc",
                                                     [] {
                                                         enableAlphaBlending();
                                                         setColor(255, 0, 0, 128);
                                                         drawCircle(cx, cy, 40);
                                                     },
                                                     over(red, 128, white)},
                                           UnderCase{"liftedDisc",
                                                     [] {
                                                         setColor(255, 0, 0);
                                                         drawCircle(Vec3f{cx, cy, 1}, 40);
                                                     },
                                                     red}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Stream, AContextMadeAgainDrawsWithProgramsAndBuffersOfItsOwn) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        setColor(255, 0, 0);
        drawCircle(cx, cy, 30);
        bigDisc(10)->draw();
        drawBitmapString("A", 20, 30);
        const Image image = readBack();
        EXPECT_TRUE(pixelNear(image, 160 + 20, 120, red));
        EXPECT_TRUE(pixelNear(image, 160, 120, red));
        EXPECT_TRUE(pixelNear(image, 21, 26, red)); // 'A' row 7, column 1
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        destroyWindow();
        open(hiddenWindow());
    }
}

} // namespace
