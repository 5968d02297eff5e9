// Body wrappers and the world that owns their bodies, whichever goes first. The sketch hands
// its wrappers out as shared pointers, so one can outlive the world or a second init of it:
// the world then leaves it without a body, and it must behave as one that never had one.
#include "physics_fixture.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

const LoggedLine kCreated{stage::LogLevel::Notice, "PhysicsWorld:: - world created -"};
const LoggedLine kNotDefined{stage::LogLevel::Error, "PhysicsShape:: - body is not defined -"};

LoggedLine lostBodies(int count) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "PhysicsWorld:: - %d shapes lost their bodies with the world; release shapes "
                  "first -",
                  count);
    return {stage::LogLevel::Warning, text};
}

LoggedLine destructorLine(const void* handle) {
    char text[64];
    std::snprintf(text, sizeof text, "~PhysicsShape(%p)\n", handle);
    return {stage::LogLevel::Verbose, text};
}

// Everything a wrapper offers, on one that must have no body: neutral answers, no effect,
// nothing logged but the no-body lines it always had.
template <class Shape> void expectWithoutABody(Shape& shape, LogCapture& log) {
    EXPECT_FALSE(shape.isBody());
    EXPECT_EQ(shape.getBody(), nullptr);
    EXPECT_EQ(shape.getWorld(), nullptr);
    EXPECT_EQ(shape.getPosition(), stage::Vec2f(0.0f, 0.0f));
    EXPECT_EQ(shape.getRotation(), 0.0f);
    shape.setVelocity(1.0f, 2.0f);
    shape.setDamping(0.5f, 0.2f);
    shape.setFilterData(b2Filter());
    shape.addForce(stage::Vec2f(1.0f, 0.0f), 3.0f);
    shape.addImpulseForce(stage::Vec2f(1.0f, 0.0f), stage::Vec2f(0.0f, 0.0f));
    shape.addRepulsionForce(stage::Vec2f(1.0f, 0.0f), 100.0f, 3.0f);
    shape.addAttractionPoint(stage::Vec2f(1.0f, 0.0f), 4.0f);
    shape.addRepulsionForce(stage::Vec2f(1.0f, 0.0f), 9.0f);
    shape.draw();
    EXPECT_TRUE(log.take().empty());
    EXPECT_FALSE(shape.isSleeping());
    EXPECT_EQ(log.take(), std::vector<LoggedLine>{kNotDefined});
}

// A circle and a rectangle, moving and turning, in the world `w` (initialised, weightless).
struct Pair {
    std::shared_ptr<PhysicsCircle> circle = std::make_shared<PhysicsCircle>();
    std::shared_ptr<PhysicsRect> rect = std::make_shared<PhysicsRect>();

    explicit Pair(PhysicsWorld& w) {
        circle->setPhysics(3.0f, 0.53f, 0.9f);
        circle->setup(w.getWorld(), 600.0f, 360.0f, 15.0f);
        rect->setPhysics(3.0f, 0.53f, 0.9f);
        rect->setup(w.getWorld(), 300.0f, 200.0f, 12.0f, 6.0f);
        for (PhysicsShape* s :
             {static_cast<PhysicsShape*>(circle.get()), static_cast<PhysicsShape*>(rect.get())}) {
            s->getBody()->SetLinearVelocity(b2Vec2(2.0f, 1.0f));
            s->getBody()->SetAngularVelocity(3.0f);
        }
        w.update();
    }
};

TEST(PhysicsShapeOutlivingItsBody, IsLeftWithoutOneWhenTheWorldGoesOrStartsAgain) {
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<PhysicsWorld>&)> end;
        std::vector<LoggedLine> logged;
    };
    const std::vector<Case> cases = {
        {"world destroyed", [](auto& w) { w.reset(); }, {lostBodies(2)}},
        {"second init", [](auto& w) { w->init(); }, {lostBodies(2), kCreated}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        auto w = std::make_unique<PhysicsWorld>();
        w->init();
        w->setGravity(0.0f, 0.0f);
        Pair p(*w);
        ASSERT_NE(p.circle->getPosition(), stage::Vec2f(0.0f, 0.0f));
        ASSERT_NE(p.rect->getRotation(), 0.0f);
        log.take();

        c.end(w);
        EXPECT_EQ(log.take(), c.logged);
        expectWithoutABody(*p.circle, log);
        expectWithoutABody(*p.rect, log);
        if (w) {
            // The new world knows nothing of them, and they can be set up in it again.
            EXPECT_EQ(w->getBodyCount(), 0);
            p.circle->setup(w->getWorld(), 100.0f, 100.0f, 15.0f);
            EXPECT_EQ(p.circle->getWorld(), w->getWorld());
            EXPECT_EQ(p.circle->getPosition(), stage::Vec2f(100.0f, 100.0f));
            EXPECT_EQ(w->getBodyCount(), 1);
            log.take();
        }
        // Releasing a wrapper without a body only says so at verbose; a circle set up again
        // takes its new body out of the new world.
        const void* circleBody = p.circle->getBody();
        p.rect.reset();
        p.circle.reset();
        EXPECT_EQ(log.take(),
                  (std::vector<LoggedLine>{destructorLine(nullptr), destructorLine(circleBody)}));
        if (w) {
            EXPECT_EQ(w->getBodyCount(), 0);
        }
    }
}

// The sketch's own order at exit: its lists go before the world, each wrapper taking its body
// out, so the world finds nothing to clear and nobody to tell. A body no wrapper made, and
// one whose wrapper went while the world was stepping, are the world's alone: it deletes
// them without a word.
TEST(PhysicsShapeOutlivingItsBody, TheSketchsOrderAtExitStaysSilent) {
    LogCapture log;
    {
        PhysicsWorld w;
        w.init();
        w.setGravity(0.0f, 0.0f);
        b2BodyDef def;
        w.getWorld()->CreateBody(&def);
        std::vector<std::shared_ptr<PhysicsCircle>> circles;
        std::vector<std::shared_ptr<PhysicsRect>> rects;
        for (int i = 0; i < 3; ++i) {
            Pair p(w);
            circles.push_back(p.circle);
            rects.push_back(p.rect);
        }
        // Two bodies that touch, and one of their wrappers released from inside the step.
        StepHook inside;
        w.getWorld()->SetContactListener(&inside);
        auto touching = std::make_unique<PhysicsCircle>();
        touching->setPhysics(1.0f, 0.0f, 0.0f);
        touching->setup(w.getWorld(), 1000.0f, 600.0f, 15.0f);
        circles.push_back(std::make_shared<PhysicsCircle>());
        circles.back()->setPhysics(1.0f, 0.0f, 0.0f);
        circles.back()->setup(w.getWorld(), 1010.0f, 600.0f, 15.0f);
        inside.action = [&] { touching.reset(); };
        w.update();
        ASSERT_EQ(touching, nullptr);
        EXPECT_EQ(w.getBodyCount(), 1 + 6 + 2);
        log.take();

        rects.clear();
        circles.clear();
        EXPECT_EQ(w.getBodyCount(), 2);
        w.getWorld()->SetContactListener(nullptr);
    }
    for (const LoggedLine& line : log.take()) {
        EXPECT_EQ(line.level, stage::LogLevel::Verbose) << line;
    }
}

} // namespace
