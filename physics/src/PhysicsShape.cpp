#include "physics/PhysicsShape.h"

#include "physics/PhysicsUnits.h"
#include "stage/log.h"
#include "stage/utils.h"

#include <box2d/b2_world.h>
#include <cinttypes>
#include <cmath>
#include <cstdint>

namespace {

// The engine asserts when a world that is stepping gains or loses a body or has one moved;
// contact notifications run inside the step, so this is the one way a caller gets there.
bool isStepping(const b2World* world, const char* who) {
    if (world != nullptr && world->IsLocked()) {
        stage::log(stage::LogLevel::Notice, "%s - world is in the middle of a step -", who);
        return true;
    }
    return false;
}

} // namespace

PhysicsShape::PhysicsShape() {
    bodyDef.allowSleep = true;
}

PhysicsShape::~PhysicsShape() {
    // The address as glibc's %p writes it, on every C library (Windows' has no 0x and pads).
    if (body != nullptr) {
        stage::log(stage::LogLevel::Verbose, "~PhysicsShape(0x%" PRIxPTR ")\n",
                   reinterpret_cast<std::uintptr_t>(body));
    } else {
        stage::log(stage::LogLevel::Verbose, "~PhysicsShape((nil))\n");
    }
    if (isBody()) {
        destroy();
    }
    if (isBody()) {
        // The world was stepping, so destroy() refused: the body stays with the world, which
        // frees it with itself and must not find this wrapper through it then.
        body->GetUserData().pointer = 0;
    }
}

bool PhysicsShape::releaseHolder(b2Body* b) {
    auto* holder = reinterpret_cast<PhysicsShape*>(b->GetUserData().pointer);
    if (holder == nullptr) {
        return false;
    }
    b->GetUserData().pointer = 0;
    holder->body = nullptr;
    return true;
}

b2World* PhysicsShape::getWorld() const {
    return isBody() ? body->GetWorld() : nullptr;
}

stage::Vec2f PhysicsShape::getPosition() const {
    if (!isBody()) {
        return {};
    }
    return toPixels(b2Mul(body->GetTransform(), body->GetLocalCenter()));
}

bool PhysicsShape::isSleeping() const {
    if (!isBody()) {
        stage::log(stage::LogLevel::Error, "PhysicsShape:: - body is not defined -");
        return false;
    }
    return !body->IsAwake();
}

float PhysicsShape::getRotation() const {
    return isBody() ? stage::radToDeg(body->GetAngle()) : 0.0f;
}

void PhysicsShape::create() {}

void PhysicsShape::setBounce(float value) {
    bounce = value;
}

void PhysicsShape::setDensity(float value) {
    density = value;
}

void PhysicsShape::setFriction(float value) {
    friction = value;
}

void PhysicsShape::setPhysics(float densityValue, float bounceValue, float frictionValue) {
    density = densityValue;
    bounce = bounceValue;
    friction = frictionValue;
}

void PhysicsShape::setFilterData(b2Filter filter) {
    if (!isBody()) {
        return;
    }
    for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        f->SetFilterData(filter);
    }
}

void PhysicsShape::enableGravity(bool enabled) {
    bodyDef.gravityScale = enabled ? 1.0f : 0.0f;
}

void PhysicsShape::setFixedRotation(bool fixed) {
    bodyDef.fixedRotation = fixed;
}

void PhysicsShape::setRotationFriction(float damping) {
    // The engine asserts on such a body definition at the next CreateBody.
    if (!std::isfinite(damping) || damping < 0.0f) {
        stage::log(stage::LogLevel::Notice,
                   "PhysicsShape:: - rotation friction must be a finite number, not below 0 -");
        return;
    }
    bodyDef.angularDamping = damping;
}

void PhysicsShape::setPosition(float x, float y) {
    if (!isBody()) {
        stage::log(stage::LogLevel::Notice, "PhysicsShape:: - Body is NULL -");
        return;
    }
    if (!std::isfinite(x) || !std::isfinite(y)) {
        stage::log(stage::LogLevel::Notice, "PhysicsShape:: - position must be finite -");
        return;
    }
    if (isStepping(body->GetWorld(), "PhysicsShape::")) {
        return;
    }
    body->SetTransform(b2Vec2(toMetres(x), toMetres(y)), 0.0f);
    body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    body->SetAwake(true);
}

void PhysicsShape::setPosition(stage::Vec2f position) {
    setPosition(position.x, position.y);
}

void PhysicsShape::setVelocity(float x, float y) {
    if (isBody()) {
        body->SetLinearVelocity(b2Vec2(x, y));
    }
}

void PhysicsShape::setVelocity(stage::Vec2f velocity) {
    setVelocity(velocity.x, velocity.y);
}

void PhysicsShape::setDamping(float f) {
    setDamping(f, f);
}

void PhysicsShape::setDamping(float fx, float fy) {
    if (!isBody()) {
        return;
    }
    b2Vec2 v = body->GetLinearVelocity();
    v.x *= fx;
    v.y *= fy;
    body->SetLinearVelocity(v);
}

void PhysicsShape::addForce(stage::Vec2f force, float scale) {
    if (!isBody()) {
        return;
    }
    force *= scale;
    body->ApplyForce(b2Vec2(force.x, force.y), body->GetPosition(), true);
}

void PhysicsShape::addImpulseForce(stage::Vec2f impulse, stage::Vec2f point) {
    if (!isBody()) {
        return;
    }
    body->ApplyLinearImpulse(b2Vec2(impulse.x / PIXELS_PER_METRE, impulse.y / PIXELS_PER_METRE),
                             b2Vec2(point.x, point.y), true);
}

void PhysicsShape::addRepulsionForce(stage::Vec2f point, float threshold, float amount) {
    if (!isBody()) {
        return;
    }
    const b2Vec2 p = toMetres(point);
    const b2Vec2 d = p - body->GetPosition();
    // The threshold is compared with the squared distance in square metres as it is.
    if (d.LengthSquared() < threshold) {
        body->ApplyForce(-amount * d, body->GetWorldCenter(), true);
    }
}

void PhysicsShape::destroy() {
    if (!isBody()) {
        stage::log(stage::LogLevel::Notice, "PhysicsShape:: - must have a valid world -");
        return;
    }
    b2World* world = body->GetWorld();
    if (isStepping(world, "PhysicsShape::")) {
        return;
    }
    world->DestroyBody(body);
    body = nullptr;
}

void PhysicsShape::update() {}

void PhysicsShape::draw() {}

bool PhysicsShape::canSetup(const b2World* world, float x, float y, const char* who) const {
    if (isStepping(world, who) || (isBody() && isStepping(body->GetWorld(), who))) {
        return false;
    }
    if (!std::isfinite(x) || !std::isfinite(y)) {
        stage::log(stage::LogLevel::Notice, "%s - centre must be finite -", who);
        return false;
    }
    return true;
}

bool PhysicsShape::massFits(float area, const char* who) const {
    // Only a positive density reaches the engine's mass computation; an infinite mass makes
    // its inertia NaN and trips an assertion there.
    if (density > 0.0f && !std::isfinite(density * area)) {
        stage::log(stage::LogLevel::Notice, "%s - too large for its density: the mass overflows -",
                   who);
        return false;
    }
    return true;
}

void PhysicsShape::createBody(b2World* world, float x, float y, const b2Shape& shape) {
    if (isBody()) {
        body->GetWorld()->DestroyBody(body);
        body = nullptr;
    }
    fixtureDef.shape = &shape;
    fixtureDef.density = density;
    fixtureDef.friction = friction;
    fixtureDef.restitution = bounce;

    // Exactly 0 makes a static body; any other value, NaN included, a dynamic one.
    bodyDef.type = density == 0.0f ? b2_staticBody : b2_dynamicBody;
    bodyDef.position = toMetres(stage::Vec2f(x, y));
    body = world->CreateBody(&bodyDef);
    // How the world finds this wrapper when it deletes the body with itself.
    body->GetUserData().pointer = reinterpret_cast<uintptr_t>(this);
    body->CreateFixture(&fixtureDef);
    // The shape lives only in the caller's frame; the engine has copied it.
    fixtureDef.shape = nullptr;
}

void PhysicsShape::applyRule(stage::Vec2f point, float amount, bool repel) {
    if (!isBody()) {
        return;
    }
    class Apply final : public ForceSink {
    public:
        Apply(b2Body* body, bool repel) : body(body), repel(repel) {}
        void take(const AppliedForce* forces, int count) override {
            for (int i = 0; i < count; ++i) {
                body->ApplyForce(repel ? -forces[i].force : forces[i].force, forces[i].point, true);
            }
        }

    private:
        b2Body* body;
        bool repel;
    };
    Apply apply(body, repel);
    ruleForces(point, amount, apply);
}

void PhysicsShape::ruleForces(stage::Vec2f, float, ForceSink&) const {}
