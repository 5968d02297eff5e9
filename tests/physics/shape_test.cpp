// What PhysicsShape gives both kinds of body: neutral values and log lines without a body,
// destruction, the setters for the next body, pose, velocity and the base's forces.
#include "physics_fixture.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// The lines are compared whole, level included. The three no-body answers differ: destroy gives
// this notice, isSleeping the error below, and setPosition the last one.
const LoggedLine kNoWorld{stage::LogLevel::Notice, "PhysicsShape:: - must have a valid world -"};
const LoggedLine kNotDefined{stage::LogLevel::Error, "PhysicsShape:: - body is not defined -"};
const LoggedLine kBodyNull{stage::LogLevel::Notice, "PhysicsShape:: - Body is NULL -"};

// The text %p produces is up to the C library, above all for null, so the expected line is
// formatted the same way instead of being spelled out. The newline belongs to the message.
LoggedLine destructorLine(const void* handle) {
    char text[64];
    std::snprintf(text, sizeof text, "~PhysicsShape(%p)\n", handle);
    return {stage::LogLevel::Verbose, text};
}

// The sketch's sizes for each kind, so one typed test covers both.
void setupAt(PhysicsCircle& c, b2World* w, float x, float y) {
    // 15 pixels is a radius of 0.5 m.
    c.setup(w, x, y, 15.0f);
}
// An overload per kind, because a circle takes one size and a rectangle two. The typed tests call
// the same name and the argument's type picks the overload. 12 by 6 pixels is 0.4 by 0.2 m.
void setupAt(PhysicsRect& r, b2World* w, float x, float y) {
    r.setup(w, x, y, 12.0f, 6.0f);
}
// Goes through the concrete type, so each kind's own addAttractionPoint is the one tested.
void pull(PhysicsCircle& c, stage::Vec2f p) {
    c.addAttractionPoint(p, 4.0f);
}
void pull(PhysicsRect& r, stage::Vec2f p) {
    r.addAttractionPoint(p, 4.0f);
}
// Uses the form with two arguments. The one with a threshold and three arguments is tested
// separately below.
void push(PhysicsCircle& c, stage::Vec2f p) {
    c.addRepulsionForce(p, 9.0f);
}
void push(PhysicsRect& r, stage::Vec2f p) {
    r.addRepulsionForce(p, 9.0f);
}

// Runs every typed test once per kind on the weightless world of PhysicsTest. Inside the tests
// this base depends on the type parameter, so inherited names such as log, world and make need
// `this->` to be found.
template <class Shape> class ShapeTest : public PhysicsTest {
protected:
    /// Dynamic (density 3) at (600, 360) pixels, which is (20, 12) m.
    std::unique_ptr<Shape> make(float x = 600.0f, float y = 360.0f) {
        // The material has to be given before setup, which reads it while making the body. With
        // the density left at 0 the body would be static, and the motion tests would have nothing
        // to measure.
        auto s = std::make_unique<Shape>();
        s->setPhysics(3.0f, 0.53f, 0.9f);
        setupAt(*s, engine(), x, y);
        return s;
    }
};

using Kinds = ::testing::Types<PhysicsCircle, PhysicsRect>;
// Has to come before the first TYPED_TEST, which takes its list of types from here.
TYPED_TEST_SUITE(ShapeTest, Kinds);

TYPED_TEST(ShapeTest, WithoutABodyEverythingIsNeutral) {
    auto shape = std::make_unique<TypeParam>();
    EXPECT_FALSE(shape->isBody());
    EXPECT_EQ(shape->getBody(), nullptr);
    EXPECT_EQ(shape->getWorld(), nullptr);
    EXPECT_EQ(shape->getPosition(), stage::Vec2f(0.0f, 0.0f));
    EXPECT_EQ(shape->getRotation(), 0.0f);
    EXPECT_TRUE(this->log.take().empty());

    // Each take() empties the log, so every expectation covers just the calls since the one before
    // it. The getters above were silent, while this one answers false and logs an error.
    EXPECT_FALSE(shape->isSleeping());
    EXPECT_EQ(this->log.take(), std::vector<LoggedLine>{kNotDefined});
    shape->destroy();
    EXPECT_EQ(this->log.take(), std::vector<LoggedLine>{kNoWorld});
    // Both overloads run before the log is read: two lines mean that each logged once and neither
    // logged twice by passing through the other.
    shape->setPosition(10.0f, 20.0f);
    shape->setPosition(stage::Vec2f(10.0f, 20.0f));
    EXPECT_EQ(this->log.take(), (std::vector<LoggedLine>{kBodyNull, kBodyNull}));

    // The rest return silently.
    shape->create();
    shape->update();
    shape->draw();
    shape->setVelocity(1.0f, 2.0f);
    shape->setVelocity(stage::Vec2f(1.0f, 2.0f));
    shape->setDamping(0.5f);
    shape->setDamping(0.5f, 0.2f);
    shape->setFilterData(b2Filter());
    shape->addForce(stage::Vec2f(1.0f, 0.0f), 3.0f);
    shape->addImpulseForce(stage::Vec2f(1.0f, 0.0f), stage::Vec2f(0.0f, 0.0f));
    shape->addRepulsionForce(stage::Vec2f(1.0f, 0.0f), 100.0f, 3.0f);
    pull(*shape, stage::Vec2f(1.0f, 0.0f));
    push(*shape, stage::Vec2f(1.0f, 0.0f));
    EXPECT_TRUE(this->log.take().empty());
    // Checked again because create() was among the calls above: without a setup it must not make a
    // body.
    EXPECT_FALSE(shape->isBody());

    shape.reset();
    EXPECT_EQ(this->log.take(), std::vector<LoggedLine>{destructorLine(nullptr)});
}

TYPED_TEST(ShapeTest, DestroyTakesTheBodyOutOfTheWorldOnce) {
    auto shape = this->make();
    // A second shape in the same world, so that the test can tell whether destroy took out the
    // right body and not just any.
    auto other = this->make(100.0f, 100.0f);
    ASSERT_TRUE(shape->isBody());
    EXPECT_EQ(shape->getWorld(), this->engine());
    EXPECT_EQ(this->world.getBodyCount(), 2);
    shape->destroy();
    EXPECT_FALSE(shape->isBody());
    EXPECT_EQ(this->world.getBodyCount(), 1);
    // With a count of 1, the head of the list is the only body left, and it must be the other
    // shape's.
    EXPECT_EQ(this->engine()->GetBodyList(), other->getBody());
    EXPECT_TRUE(this->log.take().empty());
    // The first destroy also cleared the wrapper's handle, so the second ends at the no-world
    // notice and does not hand a freed body to the engine.
    shape->destroy();
    EXPECT_EQ(this->log.take(), std::vector<LoggedLine>{kNoWorld});
    EXPECT_EQ(this->world.getBodyCount(), 1);
}

TYPED_TEST(ShapeTest, DestructorLogsTheHandleAndRemovesTheBody) {
    auto shape = this->make();
    // Kept before the wrapper goes. Afterwards the pointer serves only as text for the expected
    // line and must not be dereferenced.
    const void* handle = shape->getBody();
    ASSERT_NE(handle, nullptr);
    this->log.take();
    shape.reset();
    EXPECT_EQ(this->log.take(), std::vector<LoggedLine>{destructorLine(handle)});
    EXPECT_EQ(this->world.getBodyCount(), 0);
}

TYPED_TEST(ShapeTest, MaterialSettersWaitForTheNextSetup) {
    auto shape = this->make();
    // Every value set here is overwritten by its own setter below, so the numbers expected after
    // the new setup (2, 0.75, 0.125) can come only from the single setters.
    shape->setPhysics(1.0f, 0.25f, 0.5f);
    shape->setBounce(0.75f);
    shape->setFriction(0.125f);
    shape->setDensity(2.0f);
    // Points into the first body, so it is valid only until setupAt replaces that body; the new
    // fixture is fetched again after it.
    const b2Fixture* before = shape->getBody()->GetFixtureList();
    EXPECT_EQ(before->GetDensity(), 3.0f);
    EXPECT_EQ(before->GetRestitution(), 0.53f);
    EXPECT_EQ(before->GetFriction(), 0.9f);

    setupAt(*shape, this->engine(), 300.0f, 300.0f);
    const b2Fixture* after = shape->getBody()->GetFixtureList();
    EXPECT_EQ(after->GetDensity(), 2.0f);
    EXPECT_EQ(after->GetRestitution(), 0.75f);
    EXPECT_EQ(after->GetFriction(), 0.125f);
}

TYPED_TEST(ShapeTest, BodySettersShapeTheNextBodyOfEitherKind) {
    auto shape = std::make_unique<TypeParam>();
    // Only the density matters here: it makes the body dynamic, since gravity and rotation do
    // nothing to a static one.
    shape->setPhysics(1.0f, 0.0f, 0.0f);
    shape->setFixedRotation(true);
    shape->setRotationFriction(0.7f);
    shape->enableGravity(false);
    setupAt(*shape, this->engine(), 300.0f, 300.0f);
    // Refers to the first body only. The second setup below frees it, which is why the later
    // checks ask the shape again.
    const b2Body* b = shape->getBody();
    EXPECT_TRUE(b->IsFixedRotation());
    EXPECT_EQ(b->GetAngularDamping(), 0.7f);
    EXPECT_EQ(b->GetGravityScale(), 0.0f);

    // Without gravity the body stays where it is in a world that has some.
    this->world.setGravity(0.0f, 5.0f);
    // One step at 5 m/s^2 would give 5 / 60, about 0.083 m/s; a gravity scale of 0 leaves exactly
    // zero.
    this->world.update();
    EXPECT_EQ(b->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));

    // Turning both settings back shows that each setup reads the current values and that nothing
    // stays fixed from the first one.
    shape->setFixedRotation(false);
    shape->enableGravity(true);
    setupAt(*shape, this->engine(), 300.0f, 300.0f);
    EXPECT_FALSE(shape->getBody()->IsFixedRotation());
    EXPECT_EQ(shape->getBody()->GetGravityScale(), 1.0f);
    EXPECT_TRUE(this->log.take().empty());
}

TYPED_TEST(ShapeTest, RotationFrictionRefusesWhatTheEngineWouldAssertOn) {
    auto shape = std::make_unique<TypeParam>();
    // A good value first, so that the body made at the end can show that none of the refused ones
    // replaced it.
    shape->setRotationFriction(0.7f);
    // NaN has its own place in the list because it is neither below zero nor above it, so a check
    // for negative values alone would let it through.
    for (float bad : {-0.1f, -INFINITY, INFINITY, NAN}) {
        SCOPED_TRACE(bad);
        shape->setRotationFriction(bad);
        const auto lines = this->log.take();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, stage::LogLevel::Notice);
        // rfind with position 0 can match only at the very start, so 0 means that the message
        // begins with this text.
        EXPECT_EQ(lines[0].message.rfind("PhysicsShape:: - rotation friction", 0), 0u)
            << lines[0].message;
    }
    setupAt(*shape, this->engine(), 300.0f, 300.0f);
    EXPECT_EQ(shape->getBody()->GetAngularDamping(), 0.7f);
}

TYPED_TEST(ShapeTest, FilterDataReachesTheFixture) {
    auto shape = this->make();
    b2Filter filter;
    filter.categoryBits = 0x0004;
    filter.maskBits = 0x0002;
    filter.groupIndex = -3;
    // Unlike the material setters, this acts on the fixture the body already has, with no second
    // setup. The three values all differ from the b2Filter defaults (1, 0xFFFF and 0), so an
    // untouched fixture would fail.
    shape->setFilterData(filter);
    const b2Filter& got = shape->getBody()->GetFixtureList()->GetFilterData();
    EXPECT_EQ(got.categoryBits, 0x0004);
    EXPECT_EQ(got.maskBits, 0x0002);
    EXPECT_EQ(got.groupIndex, -3);
}

TYPED_TEST(ShapeTest, SetPositionPlacesAtRestUnturnedAwakeKeepingTheSpin) {
    // The two overloads go through the same checks, and the index in the trace tells which one
    // failed.
    const std::vector<std::function<void(PhysicsShape&)>> forms = {
        [](PhysicsShape& s) { s.setPosition(300.0f, 150.0f); },
        [](PhysicsShape& s) { s.setPosition(stage::Vec2f(300.0f, 150.0f)); },
    };
    for (std::size_t i = 0; i < forms.size(); ++i) {
        SCOPED_TRACE(i);
        auto shape = this->make();
        this->log.take(); // the previous shape's destructor line
        b2Body* b = shape->getBody();
        // Gives the body a position, an angle and both velocities that are not zero, so that each
        // value reset by setPosition visibly changes and the spin visibly does not.
        b->SetTransform(b2Vec2(4.0f, 7.0f), 1.2f);
        b->SetLinearVelocity(b2Vec2(3.0f, -1.0f));
        b->SetAngularVelocity(2.0f);
        forms[i](*shape);
        // 300 / 30 = 10 and 150 / 30 = 5 metres.
        EXPECT_EQ(b->GetPosition(), b2Vec2(10.0f, 5.0f));
        EXPECT_EQ(b->GetAngle(), 0.0f);
        EXPECT_EQ(b->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
        EXPECT_EQ(b->GetAngularVelocity(), 2.0f);
        EXPECT_TRUE(b->IsAwake());
        EXPECT_EQ(shape->getPosition(), stage::Vec2f(300.0f, 150.0f));

        // Box2D's SetTransform does not wake a sleeping body, nor does setting a zero velocity, so
        // setPosition has to wake it explicitly. Otherwise a body moved in its sleep would hang
        // where it was put.
        b->SetAwake(false);
        forms[i](*shape);
        EXPECT_TRUE(b->IsAwake());
        EXPECT_TRUE(this->log.take().empty());
    }
}

TYPED_TEST(ShapeTest, SetPositionRefusesANonFinitePosition) {
    auto shape = this->make();
    // One bad component at a time, so a check of x alone or y alone would let one of the two
    // through.
    for (stage::Vec2f bad : {stage::Vec2f(NAN, 1.0f), stage::Vec2f(1.0f, INFINITY)}) {
        shape->setPosition(bad);
        EXPECT_EQ(this->log.take(),
                  (std::vector<LoggedLine>{
                      {stage::LogLevel::Notice, "PhysicsShape:: - position must be finite -"}}));
        EXPECT_EQ(shape->getPosition(), stage::Vec2f(600.0f, 360.0f));
    }
}

TYPED_TEST(ShapeTest, VelocityIsInMetresAndDampingScalesItOnce) {
    struct Case {
        const char* name;
        std::function<void(PhysicsShape&)> op;
        b2Vec2 expected;
    };
    // All rows start from (2, -4) m/s. The velocity rows replace it as given, with no division by
    // 30. The damping rows multiply it, per axis in the form with two arguments: (0, -2) gives (0,
    // 8), so a negative factor turns the motion round and is not clamped. With factor 0, -4
    // becomes -0.0, which equals 0.0.
    const std::vector<Case> cases = {
        {"setVelocity", [](PhysicsShape& s) { s.setVelocity(5.0f, -6.0f); }, {5.0f, -6.0f}},
        {"setVelocity(Vec2f)",
         [](PhysicsShape& s) { s.setVelocity(stage::Vec2f(5.0f, -6.0f)); },
         {5.0f, -6.0f}},
        {"setDamping(0.5)", [](PhysicsShape& s) { s.setDamping(0.5f); }, {1.0f, -2.0f}},
        {"setDamping(1, 0)", [](PhysicsShape& s) { s.setDamping(1.0f, 0.0f); }, {2.0f, 0.0f}},
        {"setDamping(0, -2)", [](PhysicsShape& s) { s.setDamping(0.0f, -2.0f); }, {0.0f, 8.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shape = this->make();
        // No step follows, so the result is the setter's work alone.
        shape->getBody()->SetLinearVelocity(b2Vec2(2.0f, -4.0f));
        c.op(*shape);
        EXPECT_EQ(shape->getBody()->GetLinearVelocity(), c.expected);
    }
}

TYPED_TEST(ShapeTest, AddForceActsAtTheOriginInEngineUnitsAndWakes) {
    auto shape = this->make();
    TwinWorld twin;
    // Copied before the shape is put to sleep, while both bodies are still in the same state. The
    // copy stays awake and takes the force by hand.
    b2Body* copy = twin.copyOf(shape->getBody());
    // Box2D ignores a force on a sleeping body unless told to wake it, so addForce has to ask for
    // that.
    shape->getBody()->SetAwake(false);
    shape->addForce(stage::Vec2f(1.0f, 0.0f), 3.0f);
    EXPECT_TRUE(shape->getBody()->IsAwake());
    // The direction (1, 0) times the strength 3 gives 3 N, with no pixel scaling.
    copy->ApplyForce(b2Vec2(3.0f, 0.0f), copy->GetPosition(), true);
    this->world.update();
    twin.step();
    expectSameMotion(shape->getBody(), copy);
    // Equal motion alone would also hold if neither body had moved.
    EXPECT_GT(shape->getBody()->GetLinearVelocity().x, 0.0f);
}

TYPED_TEST(ShapeTest, AddImpulseForceScalesTheImpulseButNotThePoint) {
    auto shape = this->make();
    TwinWorld twin;
    b2Body* copy = twin.copyOf(shape->getBody());
    shape->getBody()->SetAwake(false);
    // The point is read as metres: (20.5, 12) m lies half a metre right of the origin.
    shape->addImpulseForce(stage::Vec2f(30.0f, -60.0f), stage::Vec2f(20.5f, 12.0f));
    EXPECT_TRUE(shape->getBody()->IsAwake());
    // The impulse is divided by 30: (30, -60) becomes (1, -2). The point half a metre to the right
    // gives an angular impulse of 0.5 * -2 = -1, hence the spin checked below. An impulse changes
    // the velocity at once, so no step is needed before comparing.
    copy->ApplyLinearImpulse(b2Vec2(1.0f, -2.0f), b2Vec2(20.5f, 12.0f), true);
    expectSameMotion(shape->getBody(), copy);
    EXPECT_NE(shape->getBody()->GetAngularVelocity(), 0.0f);
}

TYPED_TEST(ShapeTest, ThresholdRepulsionComparesTheSquaredDistanceInMetres) {
    struct Case {
        float dx, dy; // pixels from the origin
        float threshold;
        float expectedFx, expectedFy; // newtons; 0 for no force
    };
    const Case cases[] = {
        {30.0f, 0.0f, 1.0f, 0.0f, 0.0f},  // 1 m: not less than 1
        {27.0f, 0.0f, 1.0f, -4.5f, 0.0f}, // 0.9 m right: 0.9 * 5 to the left
        {0.0f, -27.0f, 1.0f, 0.0f, 4.5f}, // above: pushed down the screen
        {45.0f, 0.0f, 3.0f, -7.5f, 0.0f}, // 1.5 m: 2.25 < 3
        {54.0f, 0.0f, 3.0f, 0.0f, 0.0f},  // 1.8 m: 3.24 is not, though 1.8 < 3
        {300.0f, 0.0f, 1.0f, 0.0f, 0.0f}, // far away
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " threshold " << c.threshold);
        auto shape = this->make();
        b2Body* b = shape->getBody();
        // Puts the body to sleep so that waking up shows whether a force was applied: a call
        // beyond the threshold must leave it asleep.
        b->SetAwake(false);
        shape->addRepulsionForce(stage::Vec2f(600.0f + c.dx, 360.0f + c.dy), c.threshold, 5.0f);
        EXPECT_EQ(b->IsAwake(), c.expectedFx != 0.0f || c.expectedFy != 0.0f);
        // A sleeping body is not integrated, so without this the rows with no force would pass the
        // velocity checks whatever had been applied.
        b->SetAwake(true);
        this->world.update();
        const float h = 1.0f / 60.0f;
        // One step from rest gives v = h * F / m. For the rectangle, m = 0.4 * 0.2 * 3 = 0.24 kg,
        // so 4.5 N gives 4.5 / 60 / 0.24 = 0.3125 m/s.
        EXPECT_NEAR(b->GetLinearVelocity().x, h * c.expectedFx / b->GetMass(), 1e-6f);
        EXPECT_NEAR(b->GetLinearVelocity().y, h * c.expectedFy / b->GetMass(), 1e-6f);
        EXPECT_NEAR(b->GetAngularVelocity(), 0.0f, 1e-6f); // at the centre of mass
    }
}

TYPED_TEST(ShapeTest, RotationIsInDegreesAndNotWrapped) {
    const struct {
        float radians;
        float degrees;
    } cases[] = {{0.0f, 0.0f},
                 {b2_pi / 2.0f, 90.0f},
                 {-3.0f * b2_pi, -540.0f},
                 {5.0f * b2_pi, 900.0f},
                 {-b2_pi / 6.0f, -30.0f}};
    auto shape = this->make();
    for (const auto& c : cases) {
        // SetTransform stores the angle as given, without bringing it into one turn, so -3 pi must
        // read as -540 and not as 180 or -180.
        shape->getBody()->SetTransform(shape->getBody()->GetPosition(), c.radians);
        EXPECT_NEAR(shape->getRotation(), c.degrees, 1e-3f) << c.radians;
    }
}

TYPED_TEST(ShapeTest, RotationPastATurnAfterSpinning) {
    auto shape = this->make();
    b2Body* b = shape->getBody();
    // One and a half turns against the positive sense in one second.
    b->SetAngularVelocity(-3.0f * b2_pi);
    // 60 steps of 1/60 s make one second. Each turns the body by about 0.16 rad, far below Box2D's
    // limit of a quarter turn per step, so nothing is clamped. The wider tolerance leaves room for
    // rounding summed over the steps.
    for (int i = 0; i < 60; ++i) {
        this->world.update();
    }
    EXPECT_NEAR(shape->getRotation(), -540.0f, 0.05f);
}

// Box2D asserts if a body is made, moved or destroyed while it steps; contact
// notifications are where a caller could try. Each refusal leaves things as they were.

TYPED_TEST(ShapeTest, WhileTheWorldStepsChangesAreRefused) {
    const LoggedLine stepping{stage::LogLevel::Notice,
                              "PhysicsShape:: - world is in the middle of a step -"};
    struct Case {
        const char* name;
        // Takes the owning pointer itself, not the shape, so that the destructor case can reset it
        // from inside the step.
        std::function<void(std::unique_ptr<TypeParam>&)> op;
        bool destroyed; // the wrapper is gone, its body left to the world
    };
    const std::vector<Case> cases = {
        {"setPosition", [](auto& s) { s->setPosition(0.0f, 0.0f); }, false},
        {"destroy", [](auto& s) { s->destroy(); }, false},
        {"destructor", [](auto& s) { s.reset(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A world of its own for each case, because the destructor case leaves a body behind that
        // no wrapper can remove; in a shared world it would upset the next count.
        PhysicsWorld w;
        w.init();
        w.setGravity(0.0f, 0.0f);
        StepHook inside;
        w.getWorld()->SetContactListener(&inside);
        auto a = std::make_unique<TypeParam>();
        a->setPhysics(1.0f, 0.0f, 0.0f);
        setupAt(*a, w.getWorld(), 300.0f, 300.0f);
        auto b = std::make_unique<TypeParam>();
        b->setPhysics(1.0f, 0.0f, 0.0f);
        // 5 pixels from the first shape, less than the size of either kind, so the two overlap and
        // the first step begins their contact.
        setupAt(*b, w.getWorld(), 305.0f, 300.0f);
        const b2Body* body = a->getBody();
        this->log.take();

        inside.action = [&] { c.op(a); };
        w.update();
        const auto lines = this->log.take();
        ASSERT_FALSE(lines.empty());
        // Only the last line is compared, because in the destructor case the wrapper logs its
        // handle as well.
        EXPECT_EQ(lines.back(), stepping);
        EXPECT_EQ(w.getBodyCount(), 2);
        // In the destructor case `a` is null by now and must not be dereferenced.
        if (!c.destroyed) {
            EXPECT_EQ(a->getBody(), body);
            // (0, 0) is both the position asked for in the setPosition case and the answer of a
            // shape without a body, so this rules out either.
            EXPECT_NE(a->getPosition(), stage::Vec2f(0.0f, 0.0f));
        }
    }
}

} // namespace
