/*
 * Owns the engine's world: creates it, steps it, passes its contacts on as events and tears it
 * down. Apart from setFPS, the calls need init first; without a world they warn, do nothing or
 * return 0. Shape wrappers can outlive the world, so both the destructor and a repeated init
 * detach them from their bodies before those are freed.
 */
#include "physics/PhysicsWorld.h"

#include "physics/PhysicsShape.h"
#include "physics/PhysicsUnits.h"
#include "stage/graphics.h"
#include "stage/log.h"

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_world.h>

namespace {

void warnNoWorld() {
    stage::log(stage::LogLevel::Warning, "PhysicsWorld:: - Need a world, call init first! -");
}

} // namespace

PhysicsWorld::PhysicsWorld() = default;

PhysicsWorld::~PhysicsWorld() {
    if (engineWorld != nullptr) {
        releaseShapes();
        // The wrappers are detached by now, so none is left pointing at a freed body. The next
        // pointer is read first because DestroyBody frees b.
        for (b2Body* b = engineWorld->GetBodyList(); b != nullptr;) {
            b2Body* next = b->GetNext();
            engineWorld->DestroyBody(b);
            b = next;
        }
        // DestroyBody has already taken the joints attached to its body, so this handles whatever
        // is left.
        for (b2Joint* j = engineWorld->GetJointList(); j != nullptr;) {
            b2Joint* next = j->GetNext();
            engineWorld->DestroyJoint(j);
            j = next;
        }
    }
    delete engineWorld;
}

// Needs a world; both callers test for one. Bodies without a wrapper are passed over and not
// counted.
void PhysicsWorld::releaseShapes() {
    // The engine tells no one of the bodies it frees with a world (its destruction listener
    // hears only of fixtures and joints, and only from DestroyBody), and the sketch hands its
    // wrappers out as shared pointers, so one can outlive the world. Each wrapper marks its
    // body with itself; this is where it learns that the body is gone.
    int released = 0;
    for (b2Body* b = engineWorld->GetBodyList(); b != nullptr; b = b->GetNext()) {
        if (PhysicsShape::releaseHolder(b)) {
            ++released;
        }
    }
    if (released > 0) {
        stage::log(stage::LogLevel::Warning,
                   "PhysicsWorld:: - %d shapes lost their bodies with the world; release shapes "
                   "first -",
                   released);
    }
}

// The engine reports contacts from inside Step, while the world is locked, so a listener that
// calls setup, setPosition or destroy on a shape is refused. It should note the change and make it
// after update.
void PhysicsWorld::BeginContact(b2Contact* contact) {
    PhysicsContactArgs args{contact->GetFixtureA(), contact->GetFixtureB()};
    stage::notifyEvent(contactBeganEvent, args);
}

// Destroying a body also ends its touching contacts, so this can be reached outside a step.
void PhysicsWorld::EndContact(b2Contact* contact) {
    PhysicsContactArgs args{contact->GetFixtureA(), contact->GetFixtureB()};
    stage::notifyEvent(contactEndedEvent, args);
}

// Puts the settings back to their defaults, so call setFPS and setGravity after it, not before.
void PhysicsWorld::init() {
    sleepingAllowed = true;
    worldScale = PIXELS_PER_METRE;
    initialGravity = stage::Vec3f(0.0f, 5.0f, 0.0f);
    setFPS(30.0f);
    velocityIterationCount = 40;
    positionIterationCount = 20;
    debugRenderer.setScale(worldScale);
    debugRenderer.SetFlags(b2Draw::e_shapeBit);

    if (engineWorld != nullptr) {
        releaseShapes();
    }
    delete engineWorld;
    engineWorld = nullptr;
    engineWorld = new b2World(b2Vec2(initialGravity.x, initialGravity.y));
    engineWorld->SetAllowSleeping(sleepingAllowed);
    // The old ground body was freed with the old world.
    groundBody = nullptr;
    stage::log(stage::LogLevel::Notice, "PhysicsWorld:: - world created -");
}

void PhysicsWorld::setFPS(float fps) {
    targetFps = fps;
}

void PhysicsWorld::setGravity(float x, float y) {
    if (engineWorld == nullptr) {
        warnNoWorld();
        return;
    }
    engineWorld->SetGravity(b2Vec2(x, y));
    // The engine does not apply gravity to sleeping bodies, so without this they would hang where
    // they rest.
    wakeupShapes();
}

void PhysicsWorld::wakeupShapes() {
    if (engineWorld == nullptr) {
        warnNoWorld();
        return;
    }
    for (b2Body* b = engineWorld->GetBodyList(); b != nullptr; b = b->GetNext()) {
        // Awake bodies are skipped because SetAwake would restart their sleep timers.
        if (!b->IsAwake()) {
            b->SetAwake(true);
        }
    }
}

void PhysicsWorld::update() {
    if (engineWorld == nullptr) {
        warnNoWorld();
        return;
    }
    // The step is fixed, whatever time has really passed: with a target of 30, calling this 60
    // times a second runs the simulation at double speed.
    engineWorld->Step(1.0f / targetFps, velocityIterationCount, positionIterationCount);
}

// Counts all bodies in the world, including those without a wrapper.
int PhysicsWorld::getBodyCount() const {
    return engineWorld != nullptr ? engineWorld->GetBodyCount() : 0;
}

int PhysicsWorld::getJointCount() const {
    return engineWorld != nullptr ? engineWorld->GetJointCount() : 0;
}

void PhysicsWorld::drawGround() {
    if (groundBody == nullptr) {
        return;
    }
    stage::pushStyle();
    for (b2Fixture* f = groundBody->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        const b2Shape* shape = f->GetShape();
        if (shape == nullptr || shape->GetType() != b2Shape::e_edge) {
            continue;
        }
        // The type test above makes this cast valid. No body transform is applied, so the lines
        // match the engine's edges when the ground body sits unturned at the origin.
        const auto* edge = static_cast<const b2EdgeShape*>(shape);
        stage::noFill();
        stage::setColor(120, 0, 120);
        // The edge as stored, in the ground's own frame.
        stage::drawLine(toPixels(edge->m_vertex1), toPixels(edge->m_vertex2));
    }
    stage::popStyle();
}
