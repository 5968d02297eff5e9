// Drawing the bodies into a hidden window and reading the pixels back: where each kind puts
// its colour, the circle's radius line and sleep veil, the rectangle's fill whatever the
// fill setting, and the caller's style and transform surviving every draw.
#include "alloc_counter.h"
#include "gl_fixture.h"
#include "log_capture.h"
#include "physics/PhysicsCircle.h"
#include "physics/PhysicsRect.h"
#include "physics/PhysicsWorld.h"

#include <box2d/box2d.h>
#include <functional>
#include <memory>
#include <vector>

namespace {

using gltest::pixelNear;
using gltest::Rgb;

const Rgb kRed{255, 0, 0};
const Rgb kBlue{0, 0, 255};
const Rgb kBlack{0, 0, 0};
const Rgb kWhite{255, 255, 255};
const Rgb kPurple{120, 0, 120};

// Over the 320 x 240 window. Centres on half pixels put the circle's radius line (one pixel
// wide, along the body's x axis) on the centre of a pixel row, so it lights exactly that row.
constexpr float kCx = 160.5f;
constexpr float kCy = 120.5f;

class BodyDrawing : public gltest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        world.init();
        world.setGravity(0.0f, 0.0f);
        log.take();
    }

public: // for the table of draws below
    std::unique_ptr<PhysicsCircle> circle(float radius = 40.0f) {
        auto c = std::make_unique<PhysicsCircle>();
        c->setPhysics(3.0f, 0.53f, 0.9f);
        c->setup(world.getWorld(), kCx, kCy, radius);
        return c;
    }
    std::unique_ptr<PhysicsRect> rect(float w = 60.0f, float h = 30.0f) {
        auto r = std::make_unique<PhysicsRect>();
        r->setPhysics(3.0f, 0.53f, 0.9f);
        r->setup(world.getWorld(), 160.0f, 120.0f, w, h);
        return r;
    }
    static void turn(PhysicsShape& s, float degrees) {
        s.getBody()->SetTransform(s.getBody()->GetPosition(), degrees * b2_pi / 180.0f);
    }

    LogCapture log;
    PhysicsWorld world;
};

TEST_F(BodyDrawing, AwakeCircleIsADiscInTheCallersColourWithABlackRadiusToTheRight) {
    auto c = circle();
    stage::setColor(255, 0, 0);
    c->draw();
    const auto image = gltest::readBack();
    for (int x : {165, 180, 195}) {
        EXPECT_TRUE(pixelNear(image, x, 120, kBlack));
    }
    for (auto [x, y] : {std::pair{130, 120}, {160, 95}, {160, 145}, {185, 110}, {185, 130}}) {
        EXPECT_TRUE(pixelNear(image, x, y, kRed));
    }
    for (auto [x, y] : {std::pair{160, 170}, {100, 120}, {210, 120}}) {
        EXPECT_TRUE(pixelNear(image, x, y, kWhite));
    }
}

TEST_F(BodyDrawing, TheRadiusLineTurnsWithTheBody) {
    struct Case {
        float degrees;
        int lineX, lineY; // on the line
        int discX, discY; // where the unturned line was, now plain disc
    };
    // A positive angle turns +x towards +y: clockwise on screen, so 90 points down.
    for (const Case c : {Case{90, 160, 140, 180, 120}, Case{180, 140, 120, 180, 120},
                         Case{-90, 160, 100, 180, 120}}) {
        SCOPED_TRACE(c.degrees);
        beginFrame();
        auto disc = circle();
        turn(*disc, c.degrees);
        stage::setColor(255, 0, 0);
        disc->draw();
        const auto image = gltest::readBack();
        EXPECT_TRUE(pixelNear(image, c.lineX, c.lineY, kBlack));
        EXPECT_TRUE(pixelNear(image, c.discX, c.discY, kRed));
    }
}

TEST_F(BodyDrawing, ASleepingCircleGetsAWhiteVeilAtAlpha100) {
    auto c = circle();
    c->getBody()->SetAwake(false);
    stage::setColor(255, 0, 0);
    c->draw();
    const auto image = gltest::readBack();
    // White at 100/255 over red: 255 * 100/255 + channel * 155/255.
    EXPECT_TRUE(pixelNear(image, 130, 120, Rgb{255, 100, 100}, 2));
    EXPECT_TRUE(pixelNear(image, 180, 120, Rgb{100, 100, 100}, 2)); // over the line
    EXPECT_TRUE(pixelNear(image, 160, 170, kWhite));
}

TEST_F(BodyDrawing, TheDiscFollowsTheCallersFillModeButTheLineStays) {
    auto c = circle();
    stage::setColor(255, 0, 0);
    stage::noFill();
    c->draw();
    const auto image = gltest::readBack();
    EXPECT_TRUE(pixelNear(image, 140, 120, kWhite)); // inside the outline
    EXPECT_TRUE(pixelNear(image, 180, 120, kBlack));
}

TEST_F(BodyDrawing, RectangleIsFilledCentredAndAxisAlignedAlsoAfterNoFill) {
    auto r = rect();
    stage::setColor(0, 0, 255);
    stage::noFill();
    r->draw();
    const auto image = gltest::readBack();
    // 60 x 30 about (160, 120): columns 130 to 189, rows 105 to 134.
    for (auto [x, y] : {std::pair{131, 106}, {188, 106}, {188, 133}, {131, 133}, {160, 120}}) {
        EXPECT_TRUE(pixelNear(image, x, y, kBlue));
    }
    for (auto [x, y] : {std::pair{128, 120}, {191, 120}, {160, 103}, {160, 136}}) {
        EXPECT_TRUE(pixelNear(image, x, y, kWhite));
    }
    EXPECT_FALSE(stage::getStyle().filled);
}

TEST_F(BodyDrawing, RectangleTurnsWithTheBody) {
    struct Case {
        float degrees;
        std::vector<std::pair<int, int>> inside, outside;
    };
    const Case cases[] = {
        // Now 30 wide and 60 high.
        {90, {{160, 95}, {160, 145}}, {{180, 120}, {140, 120}}},
        // Clockwise on screen: the right end goes down, 25 pixels out along the long axis
        // is (181.7, 132.5); its mirror image above stays clear.
        {30, {{182, 132}, {138, 108}}, {{182, 108}, {138, 132}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        beginFrame();
        auto r = rect();
        turn(*r, c.degrees);
        stage::setColor(0, 0, 255);
        r->draw();
        const auto image = gltest::readBack();
        for (auto [x, y] : c.inside) {
            EXPECT_TRUE(pixelNear(image, x, y, kBlue));
        }
        for (auto [x, y] : c.outside) {
            EXPECT_TRUE(pixelNear(image, x, y, kWhite));
        }
    }
}

TEST_F(BodyDrawing, WithoutABodyNothingIsDrawn) {
    PhysicsCircle c;
    PhysicsRect r;
    stage::setColor(255, 0, 0);
    c.draw();
    r.draw();
    const auto image = gltest::readBack();
    for (int x = 0; x < image.width; x += 7) {
        for (int y = 0; y < image.height; y += 7) {
            ASSERT_TRUE(pixelNear(image, x, y, kWhite, 0));
        }
    }
    EXPECT_TRUE(log.take().empty());
}

// Every draw leaves the caller's colour, fill, blending and transform as it found them; a
// square drawn afterwards shows that GL agrees with the bookkeeping.
TEST_F(BodyDrawing, CallersStyleAndTransformSurviveEveryDraw) {
    struct Case {
        const char* name;
        std::function<void(BodyDrawing&)> draw;
    };
    const std::vector<Case> cases = {
        {"awake circle", [](BodyDrawing& t) { t.circle()->draw(); }},
        {"sleeping circle",
         [](BodyDrawing& t) {
             auto c = t.circle();
             c->getBody()->SetAwake(false);
             c->draw();
         }},
        {"rectangle", [](BodyDrawing& t) { t.rect()->draw(); }},
        {"ground",
         [](BodyDrawing& t) {
             b2BodyDef def;
             t.world.groundBody = t.world.getWorld()->CreateBody(&def);
             b2EdgeShape edge;
             edge.SetTwoSided(b2Vec2(1.0f, 1.0f), b2Vec2(9.0f, 1.0f));
             t.world.groundBody->CreateFixture(&edge, 0.0f);
             t.world.drawGround();
         }},
    };
    for (const Case& c : cases) {
        for (bool filled : {true, false}) {
            for (bool blending : {true, false}) {
                SCOPED_TRACE(testing::Message() << c.name << (filled ? " fill" : " noFill")
                                                << (blending ? " blending" : ""));
                beginFrame();
                gltest::resetStyle();
                stage::setColor(0, 200, 0, 128);
                filled ? stage::fill() : stage::noFill();
                blending ? stage::enableAlphaBlending() : stage::disableAlphaBlending();
                stage::pushMatrix();
                stage::translate(3.0f, 4.0f);
                const stage::Style before = stage::getStyle();
                const stage::Matrix4 matrix = stage::getCurrentMatrix();

                c.draw(*this);

                EXPECT_EQ(stage::getStyle().color, before.color);
                EXPECT_EQ(stage::getStyle().filled, before.filled);
                EXPECT_EQ(stage::getStyle().blending, before.blending);
                EXPECT_EQ(stage::getStyle().circleResolution, before.circleResolution);
                EXPECT_EQ(stage::getStyleDepth(), 0);
                EXPECT_EQ(stage::getMatrixDepth(), 1);
                EXPECT_EQ(stage::getCurrentMatrix(), matrix);

                // Green at alpha 128 over white when blending, plain green when not.
                gltest::quad(7.0f, 196.0f, 10.0f, 10.0f).draw();
                const auto image = gltest::readBack();
                const Rgb expected = blending ? Rgb{127, 228, 127} : Rgb{0, 200, 0};
                EXPECT_TRUE(pixelNear(image, 12, 204, expected, 2)); // translated by (3, 4)
                stage::popMatrix();
            }
        }
    }
    // No stack misuse or other complaint (the bodies' own destructor lines aside).
    for (const LoggedLine& line : log.take()) {
        EXPECT_EQ(line.level, stage::LogLevel::Verbose) << line;
    }
}

TEST_F(BodyDrawing, GroundIsOutlinedInPurpleBetweenItsEndPoints) {
    b2BodyDef def;
    def.position.Set(5.0f, 5.0f); // not applied: the edge is drawn as stored
    world.groundBody = world.getWorld()->CreateBody(&def);
    b2EdgeShape edge;
    edge.SetOneSided(b2Vec2(-1.0f, 1.0f), b2Vec2(1.0f, 1.0f), b2Vec2(9.0f, 1.0f),
                     b2Vec2(10.0f, 1.0f));
    world.groundBody->CreateFixture(&edge, 0.0f);
    stage::setColor(255, 0, 0);
    world.drawGround();
    const auto image = gltest::readBack();
    for (int x : {35, 150, 265}) {
        EXPECT_TRUE(pixelNear(image, x, 30, kPurple)) << x;
    }
    EXPECT_TRUE(pixelNear(image, 20, 30, kWhite)); // the ghost vertices are not joined
    EXPECT_TRUE(pixelNear(image, 285, 30, kWhite));
    EXPECT_TRUE(pixelNear(image, 180, 180, kWhite)); // nor moved by the body's position
}

TEST_F(BodyDrawing, DrawGroundWithoutAGroundTouchesNothing) {
    stage::setColor(10, 20, 30);
    stage::noFill();
    const stage::Style before = stage::getStyle();
    world.drawGround();
    EXPECT_EQ(stage::getStyle().color, before.color);
    EXPECT_FALSE(stage::getStyle().filled);
    EXPECT_EQ(stage::getStyleDepth(), 0);
    const auto image = gltest::readBack();
    EXPECT_TRUE(pixelNear(image, 150, 30, kWhite, 0));
}

// The engine's debug drawing, which nothing in the program switches on, still draws at its
// scale in the engine's colour and keeps the caller's style.
TEST_F(BodyDrawing, DebugRendererDrawsAtItsScaleInTheEnginesColour) {
    struct Case {
        const char* name;
        std::function<void(PhysicsDebugRenderer&)> draw;
        int x, y; // a pixel on what is drawn
    };
    const b2Color green(0.0f, 1.0f, 0.0f);
    const b2Vec2 square[] = {{2, 2}, {4, 2}, {4, 4}, {2, 4}};
    const std::vector<Case> cases = {
        {"segment",
         [&](PhysicsDebugRenderer& r) {
             r.DrawSegment({1, 1}, {5, 1}, green);
         },
         60, 30},
        {"polygon", [&](PhysicsDebugRenderer& r) { r.DrawPolygon(square, 4, green); }, 90, 60},
        {"solid polygon", [&](PhysicsDebugRenderer& r) { r.DrawSolidPolygon(square, 4, green); },
         120, 90},
        {"circle",
         [&](PhysicsDebugRenderer& r) {
             r.DrawCircle({3, 3}, 1.0f, green);
         },
         60, 90},
        {"solid circle's axis",
         [&](PhysicsDebugRenderer& r) {
             r.DrawSolidCircle({3, 3}, 1.0f, {1, 0}, green);
         },
         110, 90},
        {"point",
         [&](PhysicsDebugRenderer& r) {
             r.DrawPoint({3, 3}, 6.0f, green);
         },
         90, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        beginFrame();
        stage::setColor(255, 0, 0);
        const stage::Style before = stage::getStyle();
        c.draw(world.debugRenderer); // scale 30 from init
        EXPECT_EQ(stage::getStyle().color, before.color);
        EXPECT_EQ(stage::getStyle().filled, before.filled);
        const auto image = gltest::readBack();
        // Lines on whole-pixel coordinates may light the pixel on either side.
        bool found = false;
        for (int dx = -1; dx <= 0; ++dx) {
            for (int dy = -1; dy <= 0; ++dy) {
                found |= gltest::near(image.at(c.x + dx, c.y + dy), Rgb{0, 255, 0}, 2);
            }
        }
        EXPECT_TRUE(found) << "around (" << c.x << ", " << c.y << ")";
    }
}

// Drawing a body every frame allocates nothing once its first draw has filled the GPU
// buffers: the rectangle's mesh is tessellated at setup, not per draw.
TEST_F(BodyDrawing, DrawingAllocatesNothingOnceTheDriverHasWarmedUp) {
    auto c = circle();
    auto sleeper = circle(20.0f);
    sleeper->getBody()->SetAwake(false);
    auto r = rect();
    ASSERT_TRUE(alloc::seesAllocations());
    const auto frame = [&] {
        c->draw();
        sleeper->draw();
        r->draw();
        stage::flushDrawing(); // as the loop ends a frame
    };
    // Mesa's software rasteriser compiles (with LLVM, through operator new) a variant of its
    // vertex pipeline in a later frame than the first; the frames before two in a row that
    // allocate nothing are the warm-up.
    int quiet = 0;
    for (int warmup = 0; warmup < 10 && quiet < 2; ++warmup) {
        alloc::Scope scope;
        frame();
        quiet = scope.allocations() == 0 ? quiet + 1 : 0;
    }
    alloc::Scope scope;
    for (int i = 0; i < 10; ++i) {
        frame();
    }
    EXPECT_EQ(scope.allocations(), 0u);
}

} // namespace
