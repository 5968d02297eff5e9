// The sketch's behaviour below the window: the population, the force field round the pointer,
// the keys, and the order in which it releases its bodies and world.
#include "physics/PhysicsUnits.h"
#include "sketch_fixture.h"
#include "stage/app.h"
#include "stage/graphics.h"
#include "stage/input.h"
#include "stage/log.h"
#include "stage/utils.h"

#include <algorithm>
#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_shape.h>
#include <box2d/b2_world.h>
#include <box2d/b2_world_callbacks.h>
#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

// --- The population -------------------------------------------------------------------------

TEST_F(SketchTest, SetupMakes100CirclesAnd100RectsFromTheDrawsRadiusWidthHeight) {
    const auto& circles = app->getCircles();
    const auto& rects = app->getRects();
    ASSERT_EQ(circles.size(), 100u);
    ASSERT_EQ(rects.size(), 100u);
    EXPECT_EQ(app->getPhysics().getBodyCount(), 200);
    EXPECT_EQ(app->getPhysics().getJointCount(), 0);

    stage::seedRandom(seed);
    for (std::size_t i = 0; i < 100; ++i) {
        const float radius = stage::random(10.0f, 20.0f);
        const float width = stage::random(4.0f, 20.0f);
        const float height = stage::random(4.0f, 20.0f);
        EXPECT_EQ(circles[i]->getRadius(), radius) << "circle " << i;
        EXPECT_EQ(rects[i]->getWidth(), width) << "rect " << i;
        EXPECT_EQ(rects[i]->getHeight(), height) << "rect " << i;

        EXPECT_GE(circles[i]->getRadius(), 10.0f);
        EXPECT_LT(circles[i]->getRadius(), 20.0f);
        for (float side : {rects[i]->getWidth(), rects[i]->getHeight()}) {
            EXPECT_GE(side, 4.0f);
            EXPECT_LT(side, 20.0f);
        }
    }
}

// The material the swarm was tuned with, on the engine's fixture of a body the sketch made:
// the numbers themselves, not the sketch's constants, so that a changed constant shows.
void expectSwarmMaterial(const PhysicsShape& shape, const std::string& what) {
    const b2Body* body = shape.getBody();
    ASSERT_NE(body, nullptr) << what;
    EXPECT_EQ(body->GetType(), b2_dynamicBody) << what;
    const b2Fixture* fixture = body->GetFixtureList();
    ASSERT_NE(fixture, nullptr) << what;
    EXPECT_EQ(fixture->GetNext(), nullptr) << what << ": one fixture";
    EXPECT_EQ(fixture->GetDensity(), 3.0f) << what;
    EXPECT_EQ(fixture->GetRestitution(), 0.53f) << what;
    EXPECT_EQ(fixture->GetFriction(), 0.9f) << what;
}

TEST_F(SketchTest, SetupAndTheKeysMakeEveryBodyOfDensity3Bounce053Friction09) {
    for (std::size_t i = 0; i < app->getCircles().size(); ++i) {
        expectSwarmMaterial(*app->getCircles()[i], "circle " + std::to_string(i));
    }
    for (std::size_t i = 0; i < app->getRects().size(); ++i) {
        expectSwarmMaterial(*app->getRects()[i], "rect " + std::to_string(i));
    }
    stage::notifyMouseMoved(300.0f, 200.0f);
    stage::notifyKeyPressed('c');
    stage::notifyKeyPressed('b');
    ASSERT_EQ(app->getCircles().size(), 101u);
    ASSERT_EQ(app->getRects().size(), 101u);
    expectSwarmMaterial(*app->getCircles().back(), "circle from c");
    expectSwarmMaterial(*app->getRects().back(), "rect from b");
}

// The loop's pacing rests on vertical sync (see runApp): the sketch's set-up turns it on,
// whatever the window was opened with.
TEST_F(SketchTest, SetupTurnsVerticalSyncOnAndAntiAliasingOff) {
    stage::finishApp();
    stage::setVerticalSync(false);
    stage::enableAntiAliasing();
    ASSERT_FALSE(stage::getVerticalSync());
    app = std::make_shared<SwarmApp>();
    stage::startApp(app);
    EXPECT_TRUE(stage::getVerticalSync());
    EXPECT_FALSE(stage::getAntiAliasing());
}

struct WindowCase {
    int width, height;
    float centreX, centreY;
};

void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.width << 'x' << c.height;
}

class SketchWindowSize : public SketchTest, public ::testing::WithParamInterface<WindowCase> {
protected:
    void SetUp() override {}
};

TEST_P(SketchWindowSize, EveryBodyStartsAtTheHalvedSizeTruncated) {
    const WindowCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(open(c.width, c.height));
    auto expectAtCentre = [&](stage::Vec2f p, const char* kind, std::size_t i) {
        EXPECT_NEAR(p.x, c.centreX, 1e-3f) << kind << ' ' << i;
        EXPECT_NEAR(p.y, c.centreY, 1e-3f) << kind << ' ' << i;
    };
    for (std::size_t i = 0; i < app->getCircles().size(); ++i) {
        expectAtCentre(app->getCircles()[i]->getPosition(), "circle", i);
    }
    for (std::size_t i = 0; i < app->getRects().size(); ++i) {
        expectAtCentre(app->getRects()[i]->getPosition(), "rect", i);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SketchWindowSize,
    ::testing::Values(WindowCase{1280, 720, 640, 360}, WindowCase{1281, 720, 640, 360},
                      WindowCase{1280, 721, 640, 360}, WindowCase{1279, 719, 639, 359}),
    [](const auto& info) {
        return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

// --- The force field ------------------------------------------------------------------------

enum class Kind { Circle, Rect };
enum class Verdict { Attracted, Repelled, Unclear };

const char* name(Verdict v) {
    return v == Verdict::Attracted ? "attracted" : v == Verdict::Repelled ? "repelled" : "unclear";
}

b2Vec2 metres(stage::Vec2f pixels) {
    return {toMetres(pixels.x), toMetres(pixels.y)};
}

// Watches one of the sketch's bodies through its engine body. The sketch decides in each
// update which force a body gets and the next update's step applies it, so the velocity
// that a step adds tells which call the previous update made: the attraction (amount 4) or
// the repulsion (amount 9, the opposite direction), each by the body's own force rule.
class Probe {
public:
    Probe(SwarmApp& app, Kind kind, float x, float y) : kind(kind) {
        PhysicsShape* shape = nullptr;
        if (kind == Kind::Circle) {
            shape = app.getCircles().front().get();
            radius = app.getCircles().front()->getRadius();
        } else {
            shape = app.getRects().front().get();
        }
        shape->setPosition(x, y);
        const b2Vec2 at = metres({x, y});
        for (b2Body* b = app.getPhysics().getWorld()->GetBodyList(); b; b = b->GetNext()) {
            if (b2DistanceSquared(b->GetPosition(), at) < 1e-10f) {
                body = b;
            }
        }
    }

    bool found() const { return body != nullptr; }

    /// Call right after an update: remembers the state in which that update decided.
    void arm(stage::Vec2f pointer) {
        decidedAt = body->GetTransform();
        velocity = body->GetLinearVelocity();
        this->pointer = pointer;
    }

    /// Call after the next update: which call the armed update made.
    Verdict verdict() const {
        const b2Vec2 added = body->GetLinearVelocity() - velocity;
        const b2Vec2 attraction = attractionVelocity();
        const float size = attraction.Length();
        if (size < 1e-4f) {
            return Verdict::Unclear;
        }
        const float tolerance = 1e-3f * size;
        if ((added - attraction).Length() < tolerance) {
            return Verdict::Attracted;
        }
        if ((added + (9.0f / 4.0f) * attraction).Length() < (9.0f / 4.0f) * tolerance) {
            return Verdict::Repelled;
        }
        return Verdict::Unclear;
    }

private:
    // The velocity one step of 1/60 s adds under the attraction at amount 4.
    b2Vec2 attractionVelocity() const {
        b2Vec2 sum(0.0f, 0.0f);
        if (kind == Kind::Circle) {
            const float degrees = stage::radToDeg(decidedAt.q.GetAngle());
            for (const AppliedForce& f :
                 PhysicsCircle::attractionForces(decidedAt, radius, degrees, pointer, 4.0f)) {
                sum += f.force;
            }
        } else {
            // One force per corner towards the point; the corners' sum is four times the pull
            // on the centre.
            sum = 4.0f * 4.0f * (metres(pointer) - decidedAt.p);
        }
        return (1.0f / 60.0f) / body->GetMass() * sum;
    }

    Kind kind;
    float radius = 0.0f;
    b2Body* body = nullptr;
    b2Transform decidedAt;
    b2Vec2 velocity{0.0f, 0.0f};
    stage::Vec2f pointer;
};

struct FieldCase {
    const char* what;
    Kind kind;
    float bodyY;  // the body at (960, bodyY)
    int pointerY; // the pointer at (960, pointerY)
    bool pressed; // a button held
    Verdict expected;
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.what;
}

class SketchForceField : public SketchTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(SketchForceField, DecidesByDistanceFromThePointerAgainstTheRepulsionRadius) {
    const FieldCase c = GetParam();
    // Far from the crowd at the centre, on positions that are whole in metres, so the distance
    // the sketch reads back is exact where the case needs it.
    Probe probe(*app, c.kind, 960.0f, c.bodyY);
    ASSERT_TRUE(probe.found());
    if (c.pressed) {
        stage::notifyMousePressed(960.0f, static_cast<float>(c.pointerY), 0);
    } else {
        stage::notifyMouseMoved(960.0f, static_cast<float>(c.pointerY));
    }
    ASSERT_EQ(stage::getMouseY(), c.pointerY);

    app->update();
    probe.arm({960.0f, static_cast<float>(c.pointerY)});
    app->update();
    EXPECT_EQ(name(probe.verdict()), name(c.expected)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Distances, SketchForceField,
    ::testing::Values(
        FieldCase{"rect exactly 200 away", Kind::Rect, 600.0f, 400, false, Verdict::Attracted},
        FieldCase{"rect 199.9 away", Kind::Rect, 599.9f, 400, false, Verdict::Repelled},
        FieldCase{"circle exactly 200 away", Kind::Circle, 600.0f, 400, false, Verdict::Attracted},
        FieldCase{"circle 199.9 away", Kind::Circle, 599.9f, 400, false, Verdict::Repelled},
        FieldCase{"rect 250 away, no button", Kind::Rect, 660.0f, 410, false, Verdict::Attracted},
        FieldCase{"rect 250 away, button held", Kind::Rect, 660.0f, 410, true, Verdict::Repelled},
        FieldCase{"circle 250 away, button held", Kind::Circle, 660.0f, 410, true,
                  Verdict::Repelled},
        FieldCase{"rect exactly 300 away, button held", Kind::Rect, 690.0f, 390, true,
                  Verdict::Attracted},
        FieldCase{"circle 299.9 away, button held", Kind::Circle, 689.9f, 390, true,
                  Verdict::Repelled},
        FieldCase{"rect below the window, 410 away", Kind::Rect, 810.0f, 400, false,
                  Verdict::Attracted},
        FieldCase{"circle below the window, 410 away", Kind::Circle, 810.0f, 400, false,
                  Verdict::Attracted}),
    [](const auto& info) {
        std::string id = info.param.what;
        for (char& ch : id) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return id;
    });

TEST_F(SketchTest, AButtonWidensTheRadiusFromTheNextUpdateOnAndReleasingNarrowsIt) {
    // 250 pixels: attracted with the 200 radius, repelled with the 300 one.
    Probe probe(*app, Kind::Rect, 960.0f, 660.0f);
    ASSERT_TRUE(probe.found());
    const stage::Vec2f pointer(960.0f, 410.0f);
    stage::notifyMouseMoved(pointer.x, pointer.y);

    app->update();
    probe.arm(pointer);
    stage::notifyMousePressed(pointer.x, pointer.y, stage::MouseButtonRight);
    app->update();
    EXPECT_EQ(name(probe.verdict()), name(Verdict::Attracted)) << "decided before the press";

    probe.arm(pointer);
    app->update();
    EXPECT_EQ(name(probe.verdict()), name(Verdict::Repelled)) << "decided while held";

    probe.arm(pointer);
    stage::notifyMouseReleased(pointer.x, pointer.y, stage::MouseButtonRight);
    app->update();
    EXPECT_EQ(name(probe.verdict()), name(Verdict::Repelled)) << "decided before the release";

    probe.arm(pointer);
    app->update();
    EXPECT_EQ(name(probe.verdict()), name(Verdict::Attracted)) << "decided after the release";
}

TEST_F(SketchTest, BeforeAnyMouseEventThePointerIsTheTopLeftCorner) {
    // 200 pixels below the corner: attracted, so the pointer the sketch used is (0, 0).
    Probe atRadius(*app, Kind::Rect, 0.0f, 200.0f);
    ASSERT_TRUE(atRadius.found());
    app->update();
    atRadius.arm({0.0f, 0.0f});
    app->update();
    EXPECT_EQ(name(atRadius.verdict()), name(Verdict::Attracted));
}

// --- The keys -------------------------------------------------------------------------------

struct PointerEvent {
    const char* what;
    void (*deliver)(float x, float y);
};

class SketchKeysAtPointer : public SketchTest,
                            public ::testing::WithParamInterface<PointerEvent> {};

TEST_P(SketchKeysAtPointer, CAndBAddABodyAtThePointerRecordedFromTheLatestMouseEvent) {
    GetParam().deliver(412.9f, 87.6f);
    ASSERT_EQ(app->mouseX, 412);
    ASSERT_EQ(app->mouseY, 87);

    stage::seedRandom(seed + 1);
    stage::notifyKeyPressed('c');
    stage::notifyKeyPressed('b');

    stage::seedRandom(seed + 1);
    const float radius = stage::random(14.0f, 20.0f);
    const float width = stage::random(14.0f, 20.0f);
    const float height = stage::random(14.0f, 20.0f);

    ASSERT_EQ(app->getCircles().size(), 101u);
    ASSERT_EQ(app->getRects().size(), 101u);
    EXPECT_EQ(app->getPhysics().getBodyCount(), 202);
    const auto& circle = *app->getCircles().back();
    const auto& rect = *app->getRects().back();
    EXPECT_EQ(circle.getRadius(), radius);
    EXPECT_EQ(rect.getWidth(), width);
    EXPECT_EQ(rect.getHeight(), height);
    for (stage::Vec2f p : {circle.getPosition(), rect.getPosition()}) {
        EXPECT_NEAR(p.x, 412.0f, 1e-3f);
        EXPECT_NEAR(p.y, 87.0f, 1e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Events, SketchKeysAtPointer,
    ::testing::Values(
        PointerEvent{"moved", [](float x, float y) { stage::notifyMouseMoved(x, y); }},
        PointerEvent{"dragged", [](float x, float y) { stage::notifyMouseDragged(x, y, 0); }},
        PointerEvent{"pressed", [](float x, float y) { stage::notifyMousePressed(x, y, 0); }},
        PointerEvent{"released",
                     [](float x, float y) {
                         stage::notifyMousePressed(1.0f, 1.0f, 0);
                         stage::notifyMouseReleased(x, y, 0);
                     }}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(SketchTest, CAndBUseTheAppsRecordedPointerNotThePlatformsCurrentOne) {
    stage::notifyMouseMoved(100.0f, 200.0f);
    app->mouseX = 700;
    app->mouseY = 50;
    stage::notifyKeyPressed('c');
    stage::notifyKeyPressed('b');
    for (stage::Vec2f p :
         {app->getCircles().back()->getPosition(), app->getRects().back()->getPosition()}) {
        EXPECT_NEAR(p.x, 700.0f, 1e-3f);
        EXPECT_NEAR(p.y, 50.0f, 1e-3f);
    }
}

TEST_F(SketchTest, EveryPressAddsOneBodyAndSizesComeFrom14To20) {
    // Auto-repeat arrives as more presses: each one is a body, made by the updates that
    // follow where they come faster than the steps take them in.
    for (int i = 0; i < 30; ++i) {
        stage::notifyKeyPressed(i % 3 ? 'c' : 'b');
    }
    for (int update = 0; update < 60 && app->getBodiesToCome() > 0; ++update) {
        app->update();
    }
    ASSERT_EQ(app->getBodiesToCome(), 0u);
    EXPECT_EQ(app->getCircles().size(), 120u);
    EXPECT_EQ(app->getRects().size(), 110u);
    EXPECT_EQ(app->getPhysics().getBodyCount(), 230);
    for (std::size_t i = 100; i < app->getCircles().size(); ++i) {
        EXPECT_GE(app->getCircles()[i]->getRadius(), 14.0f);
        EXPECT_LT(app->getCircles()[i]->getRadius(), 20.0f);
    }
    for (std::size_t i = 100; i < app->getRects().size(); ++i) {
        for (float side : {app->getRects()[i]->getWidth(), app->getRects()[i]->getHeight()}) {
            EXPECT_GE(side, 14.0f);
            EXPECT_LT(side, 20.0f);
        }
    }
}

// A thousand presses between two frames (keys queued while the program was held up, a script
// clicking the page's button), the pointer moving between them and then back to the swarm:
// each makes one body, of the sizes drawn at its press, where it was pressed, in the order
// pressed; the first four at once, then four in each update, before its step. The presses
// are far below the swarm and apart, so that nothing touches a body in its first step.
TEST_F(SketchTest, APressBurstMakesABodyAPressWhereItWasPressedFourAnUpdate) {
    const auto pressPoint = [](int i) {
        return stage::Vec2f(20.0f + static_cast<float>(i % 25) * 50.0f,
                            1500.0f + static_cast<float>(i / 25) * 50.0f);
    };
    const auto body = [&](int i) -> const PhysicsShape& {
        const std::size_t n = 100 + static_cast<std::size_t>(i / 2);
        return i % 2 == 0 ? static_cast<const PhysicsShape&>(*app->getCircles()[n])
                          : *app->getRects()[n];
    };
    stage::seedRandom(seed + 1);
    for (int i = 0; i < 1000; ++i) {
        stage::notifyMouseMoved(pressPoint(i).x, pressPoint(i).y);
        stage::notifyKeyPressed(i % 2 == 0 ? 'c' : 'b');
    }
    stage::notifyMouseMoved(640.0f, 360.0f);
    ASSERT_EQ(app->getPhysics().getBodyCount(), 204);
    ASSERT_EQ(app->getBodiesToCome(), 996u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(body(i).getPosition().x, pressPoint(i).x, 1e-3f) << "press " << i;
        EXPECT_NEAR(body(i).getPosition().y, pressPoint(i).y, 1e-3f) << "press " << i;
    }

    int made = 4;
    for (int update = 0; update < 260; ++update) {
        app->update();
        const int now = std::min(1000, 4 + 4 * update);
        ASSERT_EQ(app->getPhysics().getBodyCount(), 200 + now) << "after update " << update;
        ASSERT_EQ(app->getBodiesToCome(), static_cast<std::size_t>(1000 - now));
        // Made at rest, one step ago, with no force on it yet.
        for (; made < now; ++made) {
            const stage::Vec2f p = body(made).getPosition();
            EXPECT_NEAR(p.x, pressPoint(made).x, 1e-3f) << "press " << made;
            EXPECT_NEAR(p.y, pressPoint(made).y, 1e-3f) << "press " << made;
        }
    }

    stage::seedRandom(seed + 1);
    for (int i = 0; i < 1000; i += 2) {
        const float radius = stage::random(14.0f, 20.0f);
        const float width = stage::random(14.0f, 20.0f);
        const float height = stage::random(14.0f, 20.0f);
        EXPECT_EQ(app->getCircles()[100 + i / 2]->getRadius(), radius) << "press " << i;
        EXPECT_EQ(app->getRects()[100 + i / 2]->getWidth(), width) << "press " << i + 1;
        EXPECT_EQ(app->getRects()[100 + i / 2]->getHeight(), height) << "press " << i + 1;
    }
}

// The same burst on one pixel, where the bodies would all touch each other at once: the
// contacts the steps keep stay a handful a body, where the engine's time and memory go.
// A press while earlier ones still wait for their step joins the end of the queue: six
// presses (four made at once, two waiting), a step that takes in none of them (the four filled
// it), one more press, a step: the circles come in the order pressed.
TEST_F(SketchTest, APressWhileOthersWaitComesAfterThem) {
    const auto pressPoint = [](int i) { return 100.0f + 150.0f * static_cast<float>(i); };
    const auto press = [&](int i) {
        stage::notifyMouseMoved(pressPoint(i), 1500.0f);
        stage::notifyKeyPressed('c');
    };
    for (int i = 0; i < 6; ++i) {
        press(i);
    }
    app->update();
    ASSERT_EQ(app->getBodiesToCome(), 2u);
    press(6);
    app->update();
    ASSERT_EQ(app->getCircles().size(), 107u);
    // The first four have felt the pointer for a step; 150 pixels apart, none is mistaken.
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(app->getCircles()[100 + static_cast<std::size_t>(i)]->getPosition().x,
                    pressPoint(i), 5.0f)
            << "circle of press " << i;
    }
}

TEST_F(SketchTest, APressBurstOnOnePixelKeepsTheStepsToAFewContactsABody) {
    stage::notifyMouseMoved(640.0f, 360.0f);
    for (int frame = 0; frame < 120; ++frame) {
        app->update();
    }
    for (int i = 0; i < 1000; ++i) {
        stage::notifyKeyPressed('c');
    }
    int most = 0;
    for (int frame = 0; frame < 300; ++frame) {
        app->update();
        most = std::max(most, app->getPhysics().getWorld()->GetContactCount());
    }
    EXPECT_EQ(app->getPhysics().getBodyCount(), 1200);
    EXPECT_LT(most, 10 * 1200);
}

TEST_F(SketchTest, OtherKeysChangeNothing) {
    for (int key : {int('C'), int('B'), int('T'), int('x'), int(' '), 99 + 256, 98 - 64,
                    116 + 0x1000, int(stage::KeyF1)}) {
        stage::notifyKeyPressed(key);
        stage::notifyKeyReleased(key);
    }
    EXPECT_EQ(app->getCircles().size(), 100u);
    EXPECT_EQ(app->getRects().size(), 100u);
    EXPECT_EQ(app->getPhysics().getBodyCount(), 200);
    EXPECT_EQ(stage::getWindowMode(), stage::WindowMode::Windowed);
    EXPECT_FALSE(stage::isExitRequested());
}

// --- Release order --------------------------------------------------------------------------

// Records, in order, each body wrapper's destruction notice and each fixture the engine
// removes with a body: a wrapper that removes its own body logs just before its fixture goes.
struct ReleaseLog : b2DestructionListener {
    std::string events; // 'L' for a wrapper's notice, 'c' / 'r' for a circle's / box's fixture
    void SayGoodbye(b2Joint*) override { events += 'j'; }
    void SayGoodbye(b2Fixture* fixture) override {
        events += fixture->GetType() == b2Shape::e_circle ? 'c' : 'r';
    }
};

TEST_F(SketchTest, ReleasingTheSketchRemovesRectanglesThenCirclesEachThroughItsWrapper) {
    ReleaseLog log;
    app->getPhysics().getWorld()->SetDestructionListener(&log);
    stage::setLogLevel(stage::LogLevel::Verbose);
    const stage::LogSink previous = stage::setLogSink(
        [&log](stage::LogLevel level, const std::string&, const std::string& message) {
            if (level == stage::LogLevel::Verbose &&
                message.find("PhysicsShape") != std::string::npos) {
                log.events += 'L';
            }
        });
    stage::finishApp();
    app.reset();
    stage::setLogSink(previous);

    std::string expected;
    for (int i = 0; i < 100; ++i) {
        expected += "Lr";
    }
    for (int i = 0; i < 100; ++i) {
        expected += "Lc";
    }
    EXPECT_EQ(log.events, expected);
}

} // namespace
