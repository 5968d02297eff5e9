// A circular body: made from a circle shape, pulled and pushed by two forces that act at the
// pointer, drawn as a disc with a black radius line and a pale veil while it sleeps.
#pragma once

#include "physics/PhysicsShape.h"

#include <array>

// Final: the base's destructor is not virtual, so a body is destroyed through its own class,
// and through nothing derived from it.
class PhysicsCircle final : public PhysicsShape {
public:
    PhysicsCircle() = default;
    ~PhysicsCircle() = default;

    /// A body centred at (x, y) pixels with a radius in pixels: dynamic when the density is
    /// not 0, else static. A body held already is replaced. A null world, a world in the
    /// middle of a step, a radius that is not a positive finite number (also in metres), one
    /// whose mass at the density overflows, or a non-finite centre is logged and changes
    /// nothing.
    void setup(b2World* world, float x, float y, float radius);
    /// Pixels; 0 before the first setup.
    float getRadius() const { return radius; }

    /// The two forces pulling the circle towards `point` (pixels): both act at the point in
    /// metres, F1 aimed from A, F2 from B, where A is the body origin divided by the scale a
    /// second time and B lies one radius from A at the body angle, both then carried into
    /// the world by the transform (so B's offset is turned twice). `rotation` is the body
    /// angle in degrees as getRotation gives it. Repulsion applies the negated forces.
    static std::array<AppliedForce, 2> attractionForces(const b2Transform& xf, float radius,
                                                        float rotation, stage::Vec2f point,
                                                        float amount);

    /// The rule above, applied; wakes the body. Without a body, nothing.
    void addAttractionPoint(stage::Vec2f point, float amount);
    void addRepulsionForce(stage::Vec2f point, float amount);
    using PhysicsShape::addRepulsionForce;

    /// The disc in the caller's colour and fill, the radius line along the body's x axis in
    /// black, and white at alpha 100 over it while asleep. The caller's style and transform
    /// are kept. Without a body, nothing.
    void draw() override;

private:
    void ruleForces(stage::Vec2f point, float amount, ForceSink& sink) const override;

    float radius = 0.0f;
};
