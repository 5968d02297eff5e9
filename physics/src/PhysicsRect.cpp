/*
 * Builds a box body from a width and height in pixels, keeps a mesh of the same size for drawing,
 * and turns a pull or push at a point into one force per corner. Setup finishes its checks before
 * it stores the new size and replaces the body, so a refused call changes nothing. The mesh is
 * built around the origin and is placed at draw time from the body's position and angle.
 */
#include "physics/PhysicsRect.h"

#include "physics/PhysicsUnits.h"
#include "stage/graphics.h"
#include "stage/log.h"
#include "stage/path.h"

#include <cmath>

namespace {

const char* const kWho = "PhysicsRect::";
// Below a half-extent of about 1.7e-4 m the box's area drops under b2_epsilon and the
// engine's mass computation asserts; one linear slop (0.005 m) keeps well clear of that and
// of the distance at which the engine welds polygon vertices together.
constexpr float kMinHalfExtent = b2_linearSlop;

// One closed outline through the four corners, clockwise on screen.
void rectangle(stage::Path& path, const stage::Rectangle& r) {
    path.moveTo(r.getTopLeft());
    path.lineTo(r.getTopRight());
    path.lineTo(r.getBottomRight());
    path.lineTo(r.getBottomLeft());
    path.close();
}

} // namespace

void PhysicsRect::setup(b2World* world, float x, float y, float w, float h) {
    if (world == nullptr) {
        stage::log(stage::LogLevel::Notice, "- must have a valid world -");
        return;
    }
    if (!canSetup(world, x, y, kWho)) {
        return;
    }
    const float hx = (w / 2.0f) / PIXELS_PER_METRE;
    const float hy = (h / 2.0f) / PIXELS_PER_METRE;
    // Written as negated comparisons so that NaN fails them as well; infinite sizes need the
    // finite tests.
    if (!std::isfinite(w) || !std::isfinite(h) || !(hx >= kMinHalfExtent) ||
        !(hy >= kMinHalfExtent)) {
        stage::log(stage::LogLevel::Notice,
                   "%s - width and height must be finite and at least %g pixels -", kWho,
                   static_cast<double>(2.0f * kMinHalfExtent * PIXELS_PER_METRE));
        return;
    }
    // The extents are halves, so the area is 2hx times 2hy: hx = 2 and hy = 1 give 8 square
    // metres.
    if (!massFits(4.0f * hx * hy, kWho)) {
        return;
    }
    b2PolygonShape box;
    box.SetAsBox(hx, hy);
    halfWidth = w / 2.0f;
    halfHeight = h / 2.0f;
    createBody(world, x, y, box);
    // Has to follow the new half sizes, or the drawn box would keep the old dimensions.
    updateMesh();
}

// Centres the outline on the origin so that draw can turn it about its middle: 40 by 20 runs from
// (-20, -10) to (20, 10).
void PhysicsRect::updateMesh() {
    const float w = getWidth();
    const float h = getHeight();
    stage::Path path;
    rectangle(path, stage::Rectangle(-w / 2.0f, -h / 2.0f, w, h));
    mesh.clear();
    mesh = path.getTessellation();
    mesh.setUsage(stage::StaticDraw);
}

// With amount 2, a corner at (1, 1) and the point at (3, 1) give a force of (4, 0). For the box
// that setup makes, the four add up to 4 * amount * (p - centre) acting at p. That line runs
// through the centre, so the rule moves the box without turning it, rounding aside.
PhysicsRect::CornerForces PhysicsRect::cornerForces(const b2Transform& xf,
                                                    const b2PolygonShape& polygon,
                                                    stage::Vec2f point, float amount) {
    CornerForces out{};
    const b2Vec2 p = toMetres(point);
    out.count = polygon.m_count;
    for (int i = 0; i < polygon.m_count; ++i) {
        const b2Vec2 corner = b2Mul(xf, polygon.m_vertices[i]);
        out.forces[static_cast<std::size_t>(i)] = {amount * (p - corner), p};
    }
    return out;
}

void PhysicsRect::addAttractionPoint(stage::Vec2f point, float amount) {
    applyRule(point, amount, false);
}

void PhysicsRect::addRepulsionForce(stage::Vec2f point, float amount) {
    applyRule(point, amount, true);
}

void PhysicsRect::ruleForces(stage::Vec2f point, float amount, ForceSink& sink) const {
    const b2Transform xf = body->GetTransform();
    for (const b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        const b2Shape* shape = f->GetShape();
        // This test is what makes the cast to b2PolygonShape below valid.
        if (shape == nullptr || shape->GetType() != b2Shape::e_polygon) {
            continue;
        }
        const CornerForces corners =
            cornerForces(xf, *static_cast<const b2PolygonShape*>(shape), point, amount);
        sink.take(corners.forces.data(), corners.count);
    }
}

void PhysicsRect::draw() {
    if (!isBody()) {
        return;
    }
    stage::pushMatrix();
    // Translate comes before rotate, so the mesh turns about its own centre and not about the
    // screen's origin.
    stage::translate(stage::Vec3f(getPosition()));
    stage::rotate(getRotation());
    mesh.draw();
    stage::popMatrix();
}
