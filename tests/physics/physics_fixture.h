// Real Box2D worlds for the bridge's tests: a weightless initialised PhysicsWorld, a log
// capture, and twin bodies in a plain b2World that receive by hand what the bridge should
// have applied, so that the engine's own integration is the reference.
#pragma once

#include "log_capture.h"
#include "physics/PhysicsCircle.h"
#include "physics/PhysicsRect.h"
#include "physics/PhysicsUnits.h"
#include "physics/PhysicsWorld.h"

#include <box2d/box2d.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.init();
        world.setGravity(0.0f, 0.0f);
        world.setFPS(60.0f);
        log.take();
    }

    b2World* engine() { return world.getWorld(); }

    /// A dynamic circle of density 3 (bounce 0.53, friction 0.9), as the sketch makes them.
    std::unique_ptr<PhysicsCircle> makeCircle(float x, float y, float r) {
        auto c = std::make_unique<PhysicsCircle>();
        c->setPhysics(3.0f, 0.53f, 0.9f);
        c->setup(engine(), x, y, r);
        return c;
    }
    std::unique_ptr<PhysicsRect> makeRect(float x, float y, float w, float h) {
        auto r = std::make_unique<PhysicsRect>();
        r->setPhysics(3.0f, 0.53f, 0.9f);
        r->setup(engine(), x, y, w, h);
        return r;
    }

    LogCapture log; // first, so that it outlives the world and sees every line
    PhysicsWorld world;
};

/// A second, plain engine world with the same step as the bridge's world, where a copy of a
/// body receives forces by hand.
struct TwinWorld {
    b2World world{b2Vec2(0.0f, 0.0f)};

    /// A body with the same definition and fixtures as `original`.
    b2Body* copyOf(const b2Body* original) {
        b2BodyDef def;
        def.type = original->GetType();
        def.position = original->GetPosition();
        def.angle = original->GetAngle();
        def.linearVelocity = original->GetLinearVelocity();
        def.angularVelocity = original->GetAngularVelocity();
        def.fixedRotation = original->IsFixedRotation();
        def.angularDamping = original->GetAngularDamping();
        b2Body* copy = world.CreateBody(&def);
        for (const b2Fixture* f = original->GetFixtureList(); f != nullptr; f = f->GetNext()) {
            b2FixtureDef fd;
            fd.shape = f->GetShape();
            fd.density = f->GetDensity();
            fd.friction = f->GetFriction();
            fd.restitution = f->GetRestitution();
            copy->CreateFixture(&fd);
        }
        return copy;
    }
    void step() { world.Step(1.0f / 60.0f, 40, 20); }
};

/// Exact equality of the motion of two bodies: the same forces, integrated the same way.
inline void expectSameMotion(const b2Body* actual, const b2Body* expected) {
    EXPECT_EQ(actual->GetLinearVelocity().x, expected->GetLinearVelocity().x);
    EXPECT_EQ(actual->GetLinearVelocity().y, expected->GetLinearVelocity().y);
    EXPECT_EQ(actual->GetAngularVelocity(), expected->GetAngularVelocity());
    EXPECT_EQ(actual->GetPosition().x, expected->GetPosition().x);
    EXPECT_EQ(actual->GetPosition().y, expected->GetPosition().y);
    EXPECT_EQ(actual->GetAngle(), expected->GetAngle());
}

/// Runs an action once from inside the next contact that begins: from within a step, where
/// Box2D asserts on bodies being made, moved or destroyed.
class StepHook : public b2ContactListener {
public:
    std::function<void()> action;
    void BeginContact(b2Contact*) override {
        if (action) {
            action();
            action = nullptr;
        }
    }
};
