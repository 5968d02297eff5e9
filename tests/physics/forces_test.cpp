// The two kinds' force rules: their worked examples as tables, the rectangle's sum and lack
// of turn whatever its angle and size, and the engine moving a body as the rule predicts.
#include "alloc_counter.h"
#include "physics_fixture.h"
#include "stage/utils.h"

#include <cmath>
#include <vector>

namespace {

constexpr float kTolerance = 1e-4f;

b2Transform transformAt(float xPixels, float yPixels, float degrees) {
    return b2Transform(b2Vec2(xPixels / 30.0f, yPixels / 30.0f),
                       b2Rot(static_cast<float>(degrees * stage::pi / 180.0)));
}

void expectNear(const b2Vec2& actual, const b2Vec2& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
}

struct CircleCase {
    const char* name;
    float ox, oy, degrees, radius; // body origin and radius in pixels
    stage::Vec2f point;            // pixels
    float amount;
    b2Vec2 f1, f2, at;
};

TEST(CircleForceRule, WorkedExamples) {
    // clang-format off
    const CircleCase cases[] = {
        // A = (2/3, 0.4), B = (7/6, 0.4), Aw = (62/3, 12.4), Bw = (127/6, 12.4).
        {"level",        600, 360,  0, 15, {900, 360},  4, {112.0f / 3, -1.6f}, {106.0f / 3, -1.6f}, {30, 12}},
        {"twice as far", 600, 360,  0, 15, {1200, 360}, 4, {232.0f / 3, -1.6f}, {226.0f / 3, -1.6f}, {40, 12}},
        // Turned a quarter: A's offset is turned once, B's offset from A twice, to -x.
        {"quarter turn", 600, 360, 90, 15, {900, 360},  4, {41.6f, -8.0f / 3},  {43.6f, -8.0f / 3},  {30, 12}},
        // At the origin A is the origin itself and B one radius (1 m) along +x.
        {"origin",         0,   0,  0, 30, {30, 0},     1, {1, 0},              {0, 0},              {1, 0}},
        {"amount 9",     600, 360,  0, 15, {900, 360},  9, {84, -3.6f},         {79.5f, -3.6f},      {30, 12}},
    };
    // clang-format on
    for (const CircleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto forces = PhysicsCircle::attractionForces(transformAt(c.ox, c.oy, c.degrees),
                                                            c.radius, c.degrees, c.point, c.amount);
        expectNear(forces[0].force, c.f1, "F1");
        expectNear(forces[1].force, c.f2, "F2");
        expectNear(forces[0].point, c.at, "point of F1");
        expectNear(forces[1].point, c.at, "point of F2");
    }
}

TEST(RectForceRule, WorkedExamples) {
    struct Case {
        const char* name;
        float amount;
        b2Vec2 expected[4]; // in vertex order (-hx,-hy), (hx,-hy), (hx,hy), (-hx,hy)
    };
    const Case cases[] = {
        {"amount 4", 4, {{40.8f, 0.4f}, {39.2f, 0.4f}, {39.2f, -0.4f}, {40.8f, -0.4f}}},
        {"amount 9", 9, {{91.8f, 0.9f}, {88.2f, 0.9f}, {88.2f, -0.9f}, {91.8f, -0.9f}}},
    };
    b2PolygonShape box;
    box.SetAsBox(0.2f, 0.1f); // 12 x 6 pixels
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto corners = PhysicsRect::cornerForces(transformAt(600, 360, 0), box,
                                                       stage::Vec2f(900, 360), c.amount);
        ASSERT_EQ(corners.count, 4);
        for (int i = 0; i < 4; ++i) {
            expectNear(corners.forces[i].force, c.expected[i], "force");
            expectNear(corners.forces[i].point, b2Vec2(30, 12), "point");
        }
    }
}

// The corners lie symmetrically about the origin, so their forces add up to
// 4 * amount * (P - o) along the line through o and P: they move but never turn the body,
// and a large box gets the same push as a small one.
TEST(RectForceRule, SumsToFourTimesTheOffsetAndTurnsNothing) {
    const float angles[] = {0.0f, 30.0f, 90.0f, 135.0f, -200.0f};
    const float sizes[][2] = {{12, 6}, {24, 12}, {4, 20}};
    const stage::Vec2f points[] = {{900, 360}, {1200, 360}, {600, 100}, {10, 700}};
    const float amount = 4.0f;
    for (float degrees : angles) {
        for (const auto& size : sizes) {
            for (const stage::Vec2f& point : points) {
                SCOPED_TRACE(testing::Message() << degrees << " deg, " << size[0] << "x" << size[1]
                                                << ", point " << point.x << "," << point.y);
                b2PolygonShape box;
                box.SetAsBox(size[0] / 60.0f, size[1] / 60.0f);
                const b2Transform xf = transformAt(600, 360, degrees);
                const auto corners = PhysicsRect::cornerForces(xf, box, point, amount);
                const b2Vec2 p(point.x / 30.0f, point.y / 30.0f);
                b2Vec2 sum(0.0f, 0.0f);
                float torque = 0.0f;
                for (int i = 0; i < corners.count; ++i) {
                    sum += corners.forces[i].force;
                    torque += b2Cross(corners.forces[i].point - xf.p, corners.forces[i].force);
                }
                const b2Vec2 expected = 4.0f * amount * (p - xf.p);
                EXPECT_NEAR(sum.x, expected.x, 1e-3f);
                EXPECT_NEAR(sum.y, expected.y, 1e-3f);
                EXPECT_NEAR(torque, 0.0f, 1e-3f * expected.Length());
            }
        }
    }
}

// Through a real body: the operation applies exactly what the rule computes (negated to
// repel) and wakes the body; Box2D integrating the same forces on a twin is the reference.
struct Applied {
    const char* name;
    bool circle;
    bool repel;
    float amount;
    float degrees;
};

class ForceApplication : public PhysicsTest, public ::testing::WithParamInterface<Applied> {};

TEST_P(ForceApplication, MovesTheBodyAsTheRulePredicts) {
    const Applied& c = GetParam();
    const stage::Vec2f point(900.0f, 360.0f);
    std::unique_ptr<PhysicsCircle> circle;
    std::unique_ptr<PhysicsRect> rect;
    PhysicsShape* shape = nullptr;
    if (c.circle) {
        circle = makeCircle(600.0f, 360.0f, 15.0f);
        shape = circle.get();
    } else {
        rect = makeRect(600.0f, 360.0f, 12.0f, 6.0f);
        shape = rect.get();
    }
    b2Body* body = shape->getBody();
    body->SetTransform(body->GetPosition(), c.degrees * b2_pi / 180.0f);
    TwinWorld twin;
    b2Body* copy = twin.copyOf(body);
    body->SetAwake(false);

    std::vector<AppliedForce> expected;
    if (c.circle) {
        const auto f = PhysicsCircle::attractionForces(body->GetTransform(), 15.0f,
                                                       shape->getRotation(), point, c.amount);
        expected.assign(f.begin(), f.end());
        c.repel ? circle->addRepulsionForce(point, c.amount)
                : circle->addAttractionPoint(point, c.amount);
    } else {
        const auto* box = static_cast<const b2PolygonShape*>(body->GetFixtureList()->GetShape());
        const auto f = PhysicsRect::cornerForces(body->GetTransform(), *box, point, c.amount);
        expected.assign(f.forces.begin(), f.forces.begin() + f.count);
        c.repel ? rect->addRepulsionForce(point, c.amount)
                : rect->addAttractionPoint(point, c.amount);
    }
    EXPECT_TRUE(body->IsAwake());
    for (const AppliedForce& f : expected) {
        copy->ApplyForce(c.repel ? -f.force : f.force, f.point, true);
    }
    world.update();
    twin.step();
    expectSameMotion(body, copy);

    // Towards the point (+x) or away from it.
    const float vx = body->GetLinearVelocity().x;
    EXPECT_TRUE(c.repel ? vx < 0.0f : vx > 0.0f) << vx;
    if (c.circle) {
        EXPECT_NE(body->GetAngularVelocity(), 0.0f) << "acting at the point, the pair turns";
    } else {
        EXPECT_NEAR(body->GetAngularVelocity(), 0.0f, 1e-3f);
    }
    EXPECT_TRUE(log.take().empty());
}

INSTANTIATE_TEST_SUITE_P(BothKinds, ForceApplication,
                         ::testing::Values(Applied{"circle_attract", true, false, 4, 0},
                                           Applied{"circle_repel", true, true, 9, 0},
                                           Applied{"circle_turned_attract", true, false, 4, 70},
                                           Applied{"rect_attract", false, false, 4, 0},
                                           Applied{"rect_repel", false, true, 9, 0},
                                           Applied{"rect_turned_repel", false, true, 9, -125}),
                         [](const auto& info) { return std::string(info.param.name); });

// The corner rule reads each fixture's shape as a polygon only when it is one: a circle
// fixture added to a rectangle's body gets no corner forces (and is not misread).
TEST_F(PhysicsTest, CornerRuleSkipsFixturesThatAreNotPolygons) {
    auto r = makeRect(600.0f, 360.0f, 12.0f, 6.0f);
    b2Body* body = r->getBody();
    TwinWorld twin;
    b2Body* copy = twin.copyOf(body);
    b2CircleShape disc;
    disc.m_radius = 0.3f;
    body->CreateFixture(&disc, 0.0f); // no density: the mass stays the box's
    const auto* box =
        static_cast<const b2PolygonShape*>(body->GetFixtureList()->GetNext()->GetShape());
    ASSERT_EQ(box->GetType(), b2Shape::e_polygon);
    const stage::Vec2f point(900.0f, 330.0f);
    const auto corners = PhysicsRect::cornerForces(body->GetTransform(), *box, point, 4.0f);
    r->addAttractionPoint(point, 4.0f);
    for (int i = 0; i < corners.count; ++i) {
        copy->ApplyForce(corners.forces[i].force, corners.forces[i].point, true);
    }
    world.update();
    twin.step();
    expectSameMotion(body, copy);
}

// What the sketch calls for every body in every frame allocates nothing: the force rules,
// the position and rotation, and the step that integrates them.
TEST_F(PhysicsTest, PerFramePathsAllocateNothing) {
    std::vector<std::unique_ptr<PhysicsCircle>> circles;
    std::vector<std::unique_ptr<PhysicsRect>> rects;
    for (int i = 0; i < 20; ++i) {
        circles.push_back(makeCircle(100.0f + 40.0f * i, 300.0f, 10.0f));
        rects.push_back(makeRect(100.0f + 40.0f * i, 400.0f, 12.0f, 6.0f));
    }
    world.update(); // the first step sets up the engine's own buffers
    ASSERT_TRUE(alloc::seesAllocations());
    alloc::Scope scope;
    float sink = 0.0f;
    for (int frame = 0; frame < 10; ++frame) {
        const stage::Vec2f pointer(640.0f, 360.0f);
        for (auto& c : circles) {
            c->addAttractionPoint(pointer, 4.0f);
            c->addRepulsionForce(pointer, 9.0f);
            sink += c->getPosition().x + c->getRotation();
        }
        for (auto& r : rects) {
            r->addAttractionPoint(pointer, 4.0f);
            r->addRepulsionForce(pointer, 9.0f);
            sink += r->getPosition().x + r->getRotation();
        }
    }
    EXPECT_EQ(scope.allocations(), 0u);
    EXPECT_TRUE(std::isfinite(sink));
}

} // namespace
