// Setting bodies up: what each kind makes in the engine, and every way a setup is refused
// without a change.
#include "physics_fixture.h"

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Compares at most prefix.size() characters from the front. A string shorter than the prefix
// compares unequal instead of throwing, because position 0 is valid even in an empty string.
bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The one fixture of a body just set up, after checking what every set-up body shares:
// its type, where it is, unturned, allowed to sleep, and the material it was given.
const b2Fixture* checkedFixture(const b2Body* b, b2BodyType type, b2Vec2 position, float density,
                                float restitution, float friction) {
    // EXPECT with a return by hand, because gtest's ASSERT macros return without a value and so
    // compile only in functions returning void. A null body or fixture is thus recorded as a
    // failure and handed back as nullptr, which callers must check before using the result.
    EXPECT_NE(b, nullptr);
    if (b == nullptr) {
        return nullptr;
    }
    EXPECT_EQ(b->GetType(), type);
    // Exact comparison in metres, so callers must pass the position as the same float division the
    // setup makes, such as 640.0f / 30.0f, and not a rounded decimal.
    EXPECT_EQ(b->GetPosition(), position);
    EXPECT_EQ(b->GetAngle(), 0.0f);
    EXPECT_TRUE(b->IsSleepingAllowed());
    const b2Fixture* f = b->GetFixtureList();
    EXPECT_NE(f, nullptr);
    if (f == nullptr) {
        return nullptr;
    }
    // Nothing after the first fixture in the list means there is exactly one. A setup that added a
    // second would fail here.
    EXPECT_EQ(f->GetNext(), nullptr);
    EXPECT_EQ(f->GetDensity(), density);
    EXPECT_EQ(f->GetRestitution(), restitution);
    EXPECT_EQ(f->GetFriction(), friction);
    return f;
}

// No setPhysics call comes before these setups, so the density stays 0 and the body comes out
// static. Box2D applies no force to a static body, so the attraction and repulsion calls below
// must change nothing, even over a step.
TEST_F(PhysicsTest, WithoutMaterialBothKindsAreStaticAndStayPut) {
    PhysicsCircle c;
    c.setup(engine(), 640.0f, 360.0f, 15.0f);
    PhysicsRect r;
    r.setup(engine(), 640.0f, 300.0f, 12.0f, 6.0f);
    // Pixels become metres at 30 to one: 360 / 30 is exactly 12, and 300 / 30 for the rectangle is
    // exactly 10. 640 / 30 has no exact float, so it is left as a division.
    EXPECT_NE(
        checkedFixture(c.getBody(), b2_staticBody, b2Vec2(640.0f / 30.0f, 12.0f), 0.0f, 0.0f, 0.0f),
        nullptr);
    EXPECT_NE(
        checkedFixture(r.getBody(), b2_staticBody, b2Vec2(640.0f / 30.0f, 10.0f), 0.0f, 0.0f, 0.0f),
        nullptr);
    c.addAttractionPoint(stage::Vec2f(900.0f, 360.0f), 4.0f);
    c.addRepulsionForce(stage::Vec2f(900.0f, 360.0f), 9.0f);
    r.addAttractionPoint(stage::Vec2f(900.0f, 360.0f), 4.0f);
    r.addRepulsionForce(stage::Vec2f(900.0f, 300.0f), 9.0f);
    // Forces show only once they are integrated, so the poses are compared after a step.
    world.update();
    EXPECT_EQ(c.getPosition(), stage::Vec2f(640.0f, 360.0f));
    EXPECT_EQ(c.getRotation(), 0.0f);
    EXPECT_EQ(r.getPosition(), stage::Vec2f(640.0f, 300.0f));
    EXPECT_EQ(r.getRotation(), 0.0f);
    EXPECT_TRUE(log.take().empty());
}

// The same call as in the static case, but with a density of 3 given beforehand, which is what
// turns the body dynamic.
TEST_F(PhysicsTest, CircleWithMaterialIsADynamicDisc) {
    auto c = makeCircle(640.0f, 360.0f, 15.0f);
    const b2Body* b = c->getBody();
    const b2Fixture* f =
        checkedFixture(b, b2_dynamicBody, b2Vec2(640.0f / 30.0f, 12.0f), 3.0f, 0.53f, 0.9f);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->GetType(), b2Shape::e_circle);
    const auto* disc = static_cast<const b2CircleShape*>(f->GetShape());
    // 15 / 30 is exactly 0.5, so equality is fair. The zero m_p below means the disc is centred on
    // the body origin, which makes the body's position the circle's centre.
    EXPECT_EQ(disc->m_radius, 0.5f);
    EXPECT_EQ(disc->m_p, b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(c->getRadius(), 15.0f);
    EXPECT_EQ(c->getPosition(), stage::Vec2f(640.0f, 360.0f));
    EXPECT_TRUE(log.take().empty());
}

TEST_F(PhysicsTest, RectWithMaterialIsADynamicBoxWithItsMesh) {
    auto r = makeRect(640.0f, 360.0f, 12.0f, 6.0f);
    const b2Body* b = r->getBody();
    const b2Fixture* f =
        checkedFixture(b, b2_dynamicBody, b2Vec2(640.0f / 30.0f, 12.0f), 3.0f, 0.53f, 0.9f);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->GetType(), b2Shape::e_polygon);
    const auto* box = static_cast<const b2PolygonShape*>(f->GetShape());
    ASSERT_EQ(box->m_count, 4);
    // Half-extents in metres: 12 / 2 / 30 = 0.2 and 6 / 2 / 30 = 0.1. The order matters, since the
    // corners are compared index by index. Neither value is exact in binary, hence EXPECT_FLOAT_EQ
    // below.
    const b2Vec2 corners[] = {{-0.2f, -0.1f}, {0.2f, -0.1f}, {0.2f, 0.1f}, {-0.2f, 0.1f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(box->m_vertices[i].x, corners[i].x) << i;
        EXPECT_FLOAT_EQ(box->m_vertices[i].y, corners[i].y) << i;
    }
    EXPECT_EQ(r->getWidth(), 12.0f);
    EXPECT_EQ(r->getHeight(), 6.0f);
    EXPECT_EQ(r->getPosition(), stage::Vec2f(640.0f, 360.0f));

    // Two triangles over the corners (+-6, +-3), covering the rectangle exactly once.
    const stage::VboMesh& mesh = r->getMesh();
    EXPECT_EQ(mesh.getMode(), stage::PrimitiveMode::Triangles);
    EXPECT_EQ(mesh.getUsage(), stage::StaticDraw);
    ASSERT_EQ(mesh.getNumIndices(), 6u);
    // Collects the distinct corners the triangles use. The two triangles name six vertices, so
    // some corners repeat, and the set must still end up holding all four.
    std::set<std::pair<float, float>> used;
    float area = 0.0f;
    for (std::size_t t = 0; t < 6; t += 3) {
        stage::Vec3f v[3];
        for (std::size_t k = 0; k < 3; ++k) {
            // Goes through the index list, as drawing would, so the mesh may store four shared
            // vertices or six separate ones. at() throws on an index beyond the vertices instead
            // of reading past them.
            v[k] = mesh.getVertices().at(mesh.getIndices()[t + k]);
            EXPECT_EQ(std::fabs(v[k].x), 6.0f);
            EXPECT_EQ(std::fabs(v[k].y), 3.0f);
            EXPECT_EQ(v[k].z, 0.0f);
            used.insert({v[k].x, v[k].y});
        }
        // The 2D cross product of two edges is twice the signed area. Its sign depends on the
        // winding, which is left open here, hence the fabs. For corners (-6,-3), (6,-3), (6,3) it
        // is 12 * 6 - 12 * 0 = 72, so the area is 36, half of the 12 by 6 rectangle.
        const float twice =
            (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
        EXPECT_EQ(std::fabs(twice) / 2.0f, 36.0f) << "triangle " << t / 3;
        area += std::fabs(twice) / 2.0f;
    }
    EXPECT_EQ(used.size(), 4u);
    EXPECT_EQ(area, 72.0f);
    EXPECT_TRUE(log.take().empty());
}

// Calls setup again without a destroy in between. The old body has to leave the world as the new
// one arrives, so the count stays at 2; a body left behind would make it 3 or 4.
TEST_F(PhysicsTest, ASecondSetupReplacesTheBody) {
    auto c = makeCircle(100.0f, 100.0f, 15.0f);
    auto r = makeRect(200.0f, 100.0f, 12.0f, 6.0f);
    EXPECT_EQ(world.getBodyCount(), 2);
    c->setup(engine(), 400.0f, 300.0f, 9.0f);
    r->setup(engine(), 510.0f, 300.0f, 20.0f, 4.0f);
    EXPECT_EQ(world.getBodyCount(), 2);
    EXPECT_EQ(c->getPosition(), stage::Vec2f(400.0f, 300.0f));
    EXPECT_EQ(c->getRadius(), 9.0f);
    EXPECT_EQ(r->getPosition(), stage::Vec2f(510.0f, 300.0f));
    EXPECT_EQ(r->getWidth(), 20.0f);
    // Without this, an empty mesh would pass the loop below without a single check.
    EXPECT_EQ(r->getMesh().getVertices().size() > 0, true);
    // The mesh has to be rebuilt for the new size: 20 by 4 pixels gives corners at +-10 and +-2,
    // while vertices kept from the first setup would still be at +-6 and +-3.
    for (const stage::Vec3f& v : r->getMesh().getVertices()) {
        EXPECT_EQ(std::fabs(v.x), 10.0f);
        EXPECT_EQ(std::fabs(v.y), 2.0f);
    }
    // Both wrappers refer to bodies that are still in the world.
    std::set<const b2Body*> inWorld;
    for (const b2Body* b = engine()->GetBodyList(); b != nullptr; b = b->GetNext()) {
        inWorld.insert(b);
    }
    // Equal sets rule out both mistakes at once: a wrapper still pointing at a removed body, and a
    // body in the world that neither wrapper refers to.
    EXPECT_EQ(inWorld, (std::set<const b2Body*>{c->getBody(), r->getBody()}));
    EXPECT_TRUE(log.take().empty());
}

// A refused setup logs one notice and leaves the shape as it was: the same body, size and
// mesh. Each kind is set up well first so that "as it was" has something to show.
struct Refusal {
    // Also becomes part of the gtest test name through the lambda at the end of each table, so it
    // must be unique in its table and hold only letters, digits and underscores.
    const char* name;
    bool nullWorld;
    float x, y, a, b; // centre, then radius (circle) or width and height (rectangle)
    // Handed to setPhysics before the refused setup. 0 asks for a static body, which shows that
    // the limits on size hold without any mass as well.
    float density;
    const char* message; // the start of the notice
};

// gtest ties a table to a suite by the class name, so each kind needs a class of its own to have
// its own rows. Every row gets a fresh world and log from PhysicsTest.
class CircleRefusal : public PhysicsTest, public ::testing::WithParamInterface<Refusal> {};
class RectRefusal : public PhysicsTest, public ::testing::WithParamInterface<Refusal> {};

void expectOneNotice(LogCapture& log, const std::string& prefix) {
    // take() empties the log, so the caller must have drained it just before the call under test.
    // The ASSERT below leaves only this helper: the caller's remaining checks still run.
    const auto lines = log.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, stage::LogLevel::Notice);
    EXPECT_TRUE(startsWith(lines[0].message, prefix)) << lines[0].message;
    // The prefix covers only the start of the notice; the closing dash shows that the rest of it
    // was written too.
    EXPECT_EQ(lines[0].message.back(), '-') << lines[0].message;
}

TEST_P(CircleRefusal, LogsAndKeepsTheCircle) {
    const Refusal& c = GetParam();
    auto circle = makeCircle(300.0f, 200.0f, 15.0f);
    const b2Body* before = circle->getBody();
    // Changes only what the next setup will use; the body already made keeps its density of 3. The
    // row's density therefore takes part in the refused setup alone.
    circle->setPhysics(c.density, 0.0f, 0.0f);
    log.take();
    circle->setup(c.nullWorld ? nullptr : engine(), c.x, c.y, c.a);
    expectOneNotice(log, c.message);
    EXPECT_EQ(circle->getBody(), before);
    EXPECT_EQ(world.getBodyCount(), 1);
    EXPECT_EQ(circle->getRadius(), 15.0f);
    EXPECT_EQ(circle->getPosition(), stage::Vec2f(300.0f, 200.0f));
}

TEST_P(RectRefusal, LogsAndKeepsTheRectangle) {
    const Refusal& c = GetParam();
    auto rect = makeRect(300.0f, 200.0f, 12.0f, 6.0f);
    const b2Body* before = rect->getBody();
    // A copy by value, taken before the refused call. A reference into the shape would compare the
    // mesh with itself and could never fail.
    const std::vector<stage::Vec3f> meshBefore = rect->getMesh().getVertices();
    rect->setPhysics(c.density, 0.0f, 0.0f);
    log.take();
    rect->setup(c.nullWorld ? nullptr : engine(), c.x, c.y, c.a, c.b);
    expectOneNotice(log, c.message);
    EXPECT_EQ(rect->getBody(), before);
    EXPECT_EQ(world.getBodyCount(), 1);
    EXPECT_EQ(rect->getWidth(), 12.0f);
    EXPECT_EQ(rect->getHeight(), 6.0f);
    EXPECT_EQ(rect->getMesh().getVertices(), meshBefore);
    EXPECT_EQ(rect->getPosition(), stage::Vec2f(300.0f, 200.0f));
}

const char* const kCircleWorld = "PhysicsCircle :: setup : - must have a valid world -";
const char* const kCircleRadius = "PhysicsCircle :: setup : - radius";
const char* const kCircleCentre = "PhysicsCircle :: setup : - centre";
const char* const kCircleMass = "PhysicsCircle :: setup : - too large";

// The size rows with zero, negative, NaN and infinite radii each need catching separately, NaN
// above all, since it compares false with everything. In the last row, 3e20 pixels are 1e19 m and
// pi r^2 is about 3.14e38, still below the float limit of about 3.4e38; only the density of 3
// takes it over.
INSTANTIATE_TEST_SUITE_P(
    Bad, CircleRefusal,
    ::testing::Values(Refusal{"null_world", true, 10, 10, 15, 0, 3, kCircleWorld},
                      Refusal{"zero_radius", false, 10, 10, 0, 0, 3, kCircleRadius},
                      Refusal{"negative_radius", false, 10, 10, -4, 0, 3, kCircleRadius},
                      Refusal{"nan_radius", false, 10, 10, NAN, 0, 3, kCircleRadius},
                      Refusal{"infinite_radius", false, 10, 10, INFINITY, 0, 0, kCircleRadius},
                      // Positive in pixels, 0 once divided into metres.
                      Refusal{"vanishing_radius", false, 10, 10, 1e-45f, 0, 3, kCircleRadius},
                      Refusal{"nan_x", false, NAN, 10, 15, 0, 3, kCircleCentre},
                      Refusal{"infinite_y", false, 10, -INFINITY, 15, 0, 3, kCircleCentre},
                      // pi r^2 times the density overflows a float.
                      Refusal{"mass_overflow", false, 10, 10, 3e20f, 0, 3, kCircleMass}),
    [](const auto& info) { return std::string(info.param.name); });

// This notice carries no class name in front, unlike the rectangle's others, so the prefix starts
// at the dash.
const char* const kRectWorld = "- must have a valid world -";
// 0.3 pixels is a half-extent of 0.3 / 2 / 30 = 0.005 m, which is Box2D's linear slop.
const char* const kRectSize = "PhysicsRect:: - width and height must be finite and at least 0.3 "
                              "pixels -";
const char* const kRectCentre = "PhysicsRect:: - centre";
const char* const kRectMass = "PhysicsRect:: - too large";

// The rectangle's limit is on each side separately: 0.29 wide is refused although the height of 6
// is ample, and the static row shows that density 0 does not lift the limit. In the last row each
// side is 6e20 / 30 = 2e19 m, so the area of 4e38 is already beyond a float before the density
// counts.
INSTANTIATE_TEST_SUITE_P(
    Bad, RectRefusal,
    ::testing::Values(Refusal{"null_world", true, 10, 10, 12, 6, 3, kRectWorld},
                      Refusal{"zero_width", false, 10, 10, 0, 6, 3, kRectSize},
                      Refusal{"negative_height", false, 10, 10, 12, -6, 3, kRectSize},
                      Refusal{"nan_width", false, 10, 10, NAN, 6, 3, kRectSize},
                      Refusal{"infinite_height", false, 10, 10, 12, INFINITY, 0, kRectSize},
                      // Half-extents under one linear slop: the engine's mass computation
                      // asserts further down, at about 0.005 pixels.
                      Refusal{"too_narrow", false, 10, 10, 0.29f, 6, 3, kRectSize},
                      Refusal{"too_small_static", false, 10, 10, 0.01f, 0.01f, 0, kRectSize},
                      Refusal{"nan_x", false, NAN, 10, 12, 6, 3, kRectCentre},
                      Refusal{"infinite_y", false, 10, INFINITY, 12, 6, 3, kRectCentre},
                      Refusal{"mass_overflow", false, 10, 10, 6e20f, 6e20f, 3, kRectMass}),
    [](const auto& info) { return std::string(info.param.name); });

// The smallest sizes let through must be ones the engine takes: made, stepped against each
// other, no assertion.
TEST_F(PhysicsTest, TheSmallestAcceptedBodiesSurviveTheEngine) {
    // The centres are 0.1 pixel apart while the rectangles are 0.31 wide, and the circle's centre
    // lies inside the first one. All three overlap from the start, so the contact solver has to
    // work on these tiny masses at once.
    auto r = makeRect(300.0f, 300.0f, 0.31f, 0.31f);
    auto r2 = makeRect(300.1f, 300.0f, 0.31f, 0.31f);
    auto c = makeCircle(300.0f, 300.1f, 1e-6f);
    ASSERT_TRUE(r->isBody());
    ASSERT_TRUE(r2->isBody());
    ASSERT_TRUE(c->isBody());
    // Replaces the weightless setting of the fixture, so that the bodies also gain speed during
    // the half second of steps.
    world.setGravity(0.0f, 5.0f);
    for (int i = 0; i < 30; ++i) {
        world.update();
    }
    EXPECT_TRUE(std::isfinite(r->getPosition().x));
    EXPECT_TRUE(std::isfinite(c->getPosition().y));
    EXPECT_TRUE(log.take().empty());
}

// setup while the world steps: the engine would assert in CreateBody.
TEST_F(PhysicsTest, SetupWhileTheWorldStepsIsRefused) {
    // Declared before the shapes, so it is destroyed after them. Removing a body that is still
    // touching another makes Box2D call the listener's EndContact, which needs a live hook.
    StepHook inside;
    engine()->SetContactListener(&inside);
    // The circle reaches from x = 285 to 315 and the rectangle from 304 to 316, so they overlap
    // and their contact begins in the first step, which is what fires the hook.
    auto a = makeCircle(300.0f, 300.0f, 15.0f);
    auto b = makeRect(310.0f, 300.0f, 12.0f, 6.0f);
    PhysicsCircle fresh;
    PhysicsRect freshRect;
    log.take();
    // Two shapes without a body and two that have one. For the latter, the refusal has to come
    // before the old body is given up, or they would end with none.
    inside.action = [&] {
        fresh.setup(engine(), 100.0f, 100.0f, 15.0f);
        freshRect.setup(engine(), 100.0f, 100.0f, 12.0f, 6.0f);
        a->setup(engine(), 100.0f, 100.0f, 15.0f);
        b->setup(engine(), 100.0f, 100.0f, 12.0f, 6.0f);
    };
    world.update();
    EXPECT_EQ(log.take(),
              (std::vector<LoggedLine>{
                  {stage::LogLevel::Notice,
                   "PhysicsCircle :: setup : - world is in the middle of a step -"},
                  {stage::LogLevel::Notice, "PhysicsRect:: - world is in the middle of a step -"},
                  {stage::LogLevel::Notice,
                   "PhysicsCircle :: setup : - world is in the middle of a step -"},
                  {stage::LogLevel::Notice, "PhysicsRect:: - world is in the middle of a step -"},
              }));
    EXPECT_FALSE(fresh.isBody());
    EXPECT_FALSE(freshRect.isBody());
    // The rectangle's mesh is not built ahead of the refusal either, so a shape never set up still
    // has nothing to draw.
    EXPECT_EQ(freshRect.getMesh().getNumVertices(), 0u);
    EXPECT_EQ(world.getBodyCount(), 2);
    EXPECT_EQ(a->getRadius(), 15.0f);
    EXPECT_EQ(b->getWidth(), 12.0f);
}

} // namespace
