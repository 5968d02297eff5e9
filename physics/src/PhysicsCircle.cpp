/*
 * Builds a round body from pixel sizes, turns a pull or push at a point into two forces, and draws
 * the disc with a line from its centre that shows the angle. Setup tests its input before it
 * touches anything, so a refused call leaves the earlier body and radius as they were. Attraction
 * and repulsion both go through applyRule, which calls back into ruleForces and flips the sign for
 * repulsion.
 */
#include "physics/PhysicsCircle.h"

#include "physics/PhysicsUnits.h"
#include "stage/graphics.h"
#include "stage/log.h"
#include "stage/utils.h"

#include <box2d/b2_circle_shape.h>
#include <cmath>

namespace {

const char* const kWho = "PhysicsCircle :: setup :";

} // namespace

void PhysicsCircle::setup(b2World* world, float x, float y, float r) {
    if (world == nullptr) {
        stage::log(stage::LogLevel::Notice, "PhysicsCircle :: setup : - must have a valid world -");
        return;
    }
    if (!canSetup(world, x, y, kWho)) {
        return;
    }
    // Checked in metres too: a radius that vanishes there gives the engine a massless disc.
    const float metres = r / PIXELS_PER_METRE;
    // The comparison alone would let an infinite radius through, hence the separate finite test.
    if (!std::isfinite(r) || !(metres > 0.0f)) {
        stage::log(stage::LogLevel::Notice, "%s - radius must be a positive finite number -", kWho);
        return;
    }
    if (!massFits(b2_pi * metres * metres, kWho)) {
        return;
    }
    b2CircleShape shape;
    shape.m_p.SetZero();
    shape.m_radius = metres;
    radius = r;
    createBody(world, x, y, shape);
}

std::array<AppliedForce, 2> PhysicsCircle::attractionForces(const b2Transform& xf, float radius,
                                                            float rotation, stage::Vec2f point,
                                                            float amount) {
    const b2Vec2 p = toMetres(point);
    // The origin divided by the scale once more, and an offset turned by the angle before
    // the transform turns it again: the rule as the swarm was tuned with.
    const b2Vec2 a(xf.p.x / PIXELS_PER_METRE, xf.p.y / PIXELS_PER_METRE);
    const float q = radius / PIXELS_PER_METRE;
    const float theta = static_cast<float>(static_cast<double>(rotation) * stage::pi / 180.0);
    // At rotation 90 the offset is (0, q) here, and a transform at that same angle turns it on to
    // (-q, 0).
    const b2Vec2 b(a.x + q * std::cos(theta), a.y + q * std::sin(theta));
    const b2Vec2 aw = b2Mul(xf, a);
    const b2Vec2 bw = b2Mul(xf, b);
    // The pull grows with the distance in metres and acts at p, not at aw or bw, so it can also
    // turn the body.
    return {{{amount * (p - aw), p}, {amount * (p - bw), p}}};
}

void PhysicsCircle::addAttractionPoint(stage::Vec2f point, float amount) {
    applyRule(point, amount, false);
}

void PhysicsCircle::addRepulsionForce(stage::Vec2f point, float amount) {
    applyRule(point, amount, true);
}

// Uses the body without a test: applyRule has already returned when there is none.
void PhysicsCircle::ruleForces(stage::Vec2f point, float amount, ForceSink& sink) const {
    const auto forces =
        attractionForces(body->GetTransform(), getRadius(), getRotation(), point, amount);
    sink.take(forces.data(), static_cast<int>(forces.size()));
}

void PhysicsCircle::draw() {
    if (!isBody()) {
        return;
    }
    const stage::Vec2f centre = getPosition();
    stage::pushMatrix();
    stage::translate(centre.x, centre.y, 0.0f);
    stage::rotate(getRotation(), 0.0f, 0.0f, 1.0f);
    stage::drawCircle(0.0f, 0.0f, radius);

    // The first circle takes the caller's style; the colours set from here on end with popStyle.
    stage::pushStyle();
    stage::enableAlphaBlending();
    stage::setColor(0);
    stage::drawLine(0.0f, 0.0f, radius, 0.0f);
    if (isSleeping()) {
        stage::setColor(stage::Color(255.0f, stage::Color::limit()), 100);
        stage::drawCircle(0.0f, 0.0f, radius);
    }
    stage::popStyle();
    stage::popMatrix();
}
