// PhysicsWorld on real engine worlds: the state before init, what init makes, gravity and
// stepping, contact events and the clear-out at destruction.
#include "physics_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// The tests compare the whole captured log with lists of these entries, so an extra, missing or
// reworded line fails them.
const LoggedLine kNeedWorld{stage::LogLevel::Warning,
                            "PhysicsWorld:: - Need a world, call init first! -"};
const LoggedLine kCreated{stage::LogLevel::Notice, "PhysicsWorld:: - world created -"};

// SetAsBox takes half extents, so this is a square of one metre centred on (x, y), and density 1
// gives it a mass of 1. Two such boxes overlap when their centres are less than 1 apart on both
// axes, which several tests use to force contacts. The world owns the body, so the returned
// pointer is good only until DestroyBody or the end of that world.
b2Body* addDynamicBox(b2World* w, float x, float y) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(x, y);
    b2Body* b = w->CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b->CreateFixture(&box, 1.0f);
    return b;
}

TEST(PhysicsWorldBeforeInit, EachWorldOperationWarnsOnceAndMakesNoWorld) {
    struct Case {
        const char* name;
        std::function<void(PhysicsWorld&)> op;
    };
    const std::vector<Case> cases = {
        {"update", [](PhysicsWorld& w) { w.update(); }},
        {"setGravity", [](PhysicsWorld& w) { w.setGravity(1.0f, 2.0f); }},
        {"wakeupShapes", [](PhysicsWorld& w) { w.wakeupShapes(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case keeps one operation's warnings out of the next one's list.
        LogCapture log;
        PhysicsWorld w;
        c.op(w);
        // The repeat shows that the warning comes on each call rather than once per object, and
        // that the first call did not quietly make a world.
        c.op(w);
        EXPECT_EQ(log.take(), (std::vector<LoggedLine>{kNeedWorld, kNeedWorld}));
        EXPECT_EQ(w.getWorld(), nullptr);
    }
}

TEST(PhysicsWorldBeforeInit, QueriesAreNeutralAndSilent) {
    LogCapture log;
    {
        // The inner block ends this object's life while the log is still capturing, so the final
        // check covers the destructor as well.
        PhysicsWorld w;
        EXPECT_EQ(w.getWorld(), nullptr);
        EXPECT_EQ(w.getBodyCount(), 0);
        EXPECT_EQ(w.getJointCount(), 0);
        w.setFPS(60.0f);
        EXPECT_EQ(w.targetFps, 60.0f);
        EXPECT_EQ(w.initialGravity, stage::Vec3f(0.0f, 0.0f, 0.0f));
    } // destroyed without ever having a world
    EXPECT_TRUE(log.take().empty());
}

TEST(PhysicsWorldInit, MakesAnEmptyWorldWithTheDefaultsAndOneNotice) {
    LogCapture log;
    PhysicsWorld w;
    w.init();
    EXPECT_EQ(log.take(), std::vector<LoggedLine>{kCreated});
    // An ASSERT, because the lines below dereference the world and would crash on null.
    ASSERT_NE(w.getWorld(), nullptr);
    EXPECT_EQ(w.getBodyCount(), 0);
    EXPECT_EQ(w.getJointCount(), 0);
    EXPECT_EQ(w.getWorld()->GetGravity(), b2Vec2(0.0f, 5.0f));
    EXPECT_TRUE(w.getWorld()->GetAllowSleeping());
    EXPECT_EQ(w.initialGravity, stage::Vec3f(0.0f, 5.0f, 0.0f));
    EXPECT_EQ(w.targetFps, 30.0f);
    EXPECT_EQ(w.velocityIterationCount, 40);
    EXPECT_EQ(w.positionIterationCount, 20);
    EXPECT_EQ(w.worldScale, PIXELS_PER_METRE);
    EXPECT_EQ(w.debugRenderer.getScale(), 30.0f);
    EXPECT_EQ(w.debugRenderer.GetFlags(), static_cast<uint32>(b2Draw::e_shapeBit));
    EXPECT_TRUE(w.sleepingAllowed);
    EXPECT_EQ(w.groundBody, nullptr);
}

// Box2D's own SetGravity leaves sleeping bodies asleep, so the waking checked here has to come
// from PhysicsWorld.
TEST_F(PhysicsTest, SetGravityChangesTheWorldOnlyAndWakesSleepers) {
    b2Body* a = addDynamicBox(engine(), 1.0f, 1.0f);
    b2Body* b = addDynamicBox(engine(), 5.0f, 1.0f);
    a->SetAwake(false);
    b->SetAwake(false);
    world.setGravity(0.0f, 0.0f); // the same gravity as before still wakes them
    EXPECT_TRUE(a->IsAwake());
    EXPECT_TRUE(b->IsAwake());

    world.setGravity(-2.0f, 7.0f);
    EXPECT_EQ(engine()->GetGravity(), b2Vec2(-2.0f, 7.0f));
    // initialGravity still holds what init put there, although the engine's gravity has been set
    // twice since.
    EXPECT_EQ(world.initialGravity, stage::Vec3f(0.0f, 5.0f, 0.0f));
    EXPECT_TRUE(log.take().empty());
}

// Gravity and rate are first moved away from their defaults, so that values left over from before
// cannot pass for restored ones. No pointer to the box is kept, because bodies die with their
// world.
TEST_F(PhysicsTest, SecondInitDiscardsTheWorldAndRestoresTheDefaults) {
    addDynamicBox(engine(), 1.0f, 1.0f);
    world.setGravity(3.0f, 3.0f);
    world.setFPS(120.0f);
    world.init();
    EXPECT_EQ(log.take(), std::vector<LoggedLine>{kCreated});
    EXPECT_EQ(world.getBodyCount(), 0);
    EXPECT_EQ(engine()->GetGravity(), b2Vec2(0.0f, 5.0f));
    EXPECT_EQ(world.targetFps, 30.0f);
}

TEST_F(PhysicsTest, SetFpsSetsTheLengthOfEachStep) {
    // A free body moving at 3 m/s in the weightless world covers 3 / fps metres per update.
    const struct { float fps, metres; } cases[] = {{30.0f, 0.1f}, {60.0f, 0.05f}, {120.0f, 0.025f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fps);
        b2Body* body = addDynamicBox(engine(), 0.0f, 0.0f);
        body->SetLinearVelocity(b2Vec2(3.0f, 0.0f));
        world.setFPS(c.fps);
        world.update();
        // At 60 fps, for example, the step is 1/60 s and 3 / 60 = 0.05 m. The tolerance leaves
        // room for float rounding only.
        EXPECT_NEAR(body->GetPosition().x, c.metres, 1e-6f);
        EXPECT_NEAR(body->GetPosition().y, 0.0f, 1e-6f);
        // The next case puts its box at the same origin. One left here would overlap it, and the
        // solver would push the two apart and spoil the measured distance.
        engine()->DestroyBody(body);
    }
}

// update must make exactly the step Box2D makes with Step(1 / fps, 40, 20): a box dropped
// into a resting stack shows both the step length and the iteration counts, so the same
// scene in a plain world stepped by hand is the reference.
TEST(PhysicsWorldUpdate, StepsOneFixedStepOfOneOverFpsWith40And20Iterations) {
    struct Case {
        float fps; // 0: keep init's 30
        // The results are compared exactly, so update has to arrive at this very float, not merely
        // one close to it.
        float dt;
    };
    for (const Case c : {Case{60.0f, 1.0f / 60.0f}, Case{0.0f, 1.0f / 30.0f}}) {
        SCOPED_TRACE(c.fps);
        LogCapture log;
        PhysicsWorld w;
        w.init();
        if (c.fps > 0.0f) {
            w.setFPS(c.fps);
        }
        b2World reference(b2Vec2(0.0f, 5.0f));
        // A control world with the same scene and step but only 2 and 1 iterations. If it ended up
        // like the others, the scene would settle too easily to prove anything about the counts.
        b2World coarse(b2Vec2(0.0f, 5.0f));
        std::vector<b2Body*> mine, theirs, coarser;
        // Box i sits at (0.1 * i, -0.9 * i), so box 3 is at (0.3, -2.7), and neighbours overlap by
        // 0.1 in height. The three worlds get their boxes in the same order, because the order of
        // creation affects the solver's result.
        for (int i = 0; i < 4; ++i) {
            // Overlapping boxes, so the solver's iterations matter.
            mine.push_back(addDynamicBox(w.getWorld(), 0.1f * i, -0.9f * i));
            theirs.push_back(addDynamicBox(&reference, 0.1f * i, -0.9f * i));
            coarser.push_back(addDynamicBox(&coarse, 0.1f * i, -0.9f * i));
        }
        for (int frame = 0; frame < 5; ++frame) {
            w.update();
            reference.Step(c.dt, 40, 20);
            coarse.Step(c.dt, 2, 1);
        }
        bool differsFromCoarse = false;
        for (std::size_t i = 0; i < mine.size(); ++i) {
            // No tolerance is needed: the same engine code given the same input in one process
            // gives the same floats.
            EXPECT_EQ(mine[i]->GetPosition(), theirs[i]->GetPosition());
            EXPECT_EQ(mine[i]->GetLinearVelocity(), theirs[i]->GetLinearVelocity());
            // One box that differs is enough, since a change in the counts would then show up in
            // the exact comparison above.
            differsFromCoarse |= !(mine[i]->GetPosition() == coarser[i]->GetPosition());
        }
        EXPECT_TRUE(differsFromCoarse) << "the scene does not show the iteration counts";
    }
}

// A destruction listener hears of every fixture and joint that DestroyBody takes with it;
// deleting the world alone would tell it nothing.
struct Goodbyes : b2DestructionListener {
    int fixtures = 0;
    int joints = 0;
    void SayGoodbye(b2Fixture*) override { ++fixtures; }
    void SayGoodbye(b2Joint*) override { ++joints; }
};

TEST(PhysicsWorldDestruction, DestroysEveryBodyLeftThenTheWorld) {
    // Declared outside the block because the world calls its listener while it is being destroyed,
    // so the listener must live longer.
    Goodbyes goodbyes;
    {
        PhysicsWorld w;
        w.init();
        w.getWorld()->SetDestructionListener(&goodbyes);
        b2Body* a = addDynamicBox(w.getWorld(), 0.0f, 0.0f);
        b2Body* b = addDynamicBox(w.getWorld(), 3.0f, 0.0f);
        addDynamicBox(w.getWorld(), 6.0f, 0.0f);
        b2DistanceJointDef joint;
        // The anchors are given in world coordinates, here the two centres. The third box stays
        // out of the joint, so bodies with and without one are both covered.
        joint.Initialize(a, b, a->GetPosition(), b->GetPosition());
        w.getWorld()->CreateJoint(&joint);
        EXPECT_EQ(w.getBodyCount(), 3);
        EXPECT_EQ(w.getJointCount(), 1);
    }
    // One fixture per box makes 3. The joint counts once although it ties two bodies, because
    // destroying the first of them already removes it.
    EXPECT_EQ(goodbyes.fixtures, 3);
    EXPECT_EQ(goodbyes.joints, 1);
}

TEST_F(PhysicsTest, ContactNotificationsPublishTheTwoFixtures) {
    // PhysicsWorld is itself the contact listener, and Box2D calls it during a step, so nothing is
    // published until update runs.
    engine()->SetContactListener(&world);
    std::vector<PhysicsContactArgs> began, ended;
    world.contactBeganEvent.add([&](PhysicsContactArgs& a) { began.push_back(a); });
    world.contactEndedEvent.add([&](PhysicsContactArgs& a) { ended.push_back(a); });
    b2Body* a = addDynamicBox(engine(), 0.0f, 0.0f);
    // Centres 0.9 apart with half widths of 0.5 overlap by 0.1, so the first step finds the
    // contact.
    b2Body* b = addDynamicBox(engine(), 0.9f, 0.0f);
    world.update();
    ASSERT_EQ(began.size(), 1u);
    const b2Fixture* fa = a->GetFixtureList();
    const b2Fixture* fb = b->GetFixtureList();
    // Which fixture becomes A is Box2D's choice, so either order is accepted here, while the end
    // event below must repeat the order of the begin event.
    EXPECT_TRUE((began[0].fixtureA == fa && began[0].fixtureB == fb) ||
                (began[0].fixtureA == fb && began[0].fixtureB == fa));
    EXPECT_TRUE(ended.empty());
    // Moving the box only takes it out of reach. The contact is dropped, and its end reported, in
    // the next step.
    b->SetTransform(b2Vec2(10.0f, 0.0f), 0.0f);
    world.update();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].fixtureA, began[0].fixtureA);
    EXPECT_EQ(ended[0].fixtureB, began[0].fixtureB);
}

TEST(PhysicsUnits, ConvertWithThirtyPixelsPerMetre) {
    EXPECT_EQ(PIXELS_PER_METRE, 30.0f);
    // 640 / 30 has no exact float, so the expected value comes from the same division. The other
    // cases are exact: -45 / 30 = -1.5, and 1.5 and -2 times 30 are 45 and -60.
    EXPECT_EQ(toMetres(640.0f), 640.0f / 30.0f);
    EXPECT_EQ(toMetres(-45.0f), -1.5f);
    EXPECT_EQ(toPixels(b2Vec2(1.5f, -2.0f)), stage::Vec3f(45.0f, -60.0f, 0.0f));
}

} // namespace
