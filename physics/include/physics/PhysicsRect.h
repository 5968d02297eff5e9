// A rectangular body: made from a box shape, pulled and pushed by one force per corner acting
// at the pointer, drawn from a triangle mesh built once per setup and kept in GPU buffers.
#pragma once

#include "physics/PhysicsShape.h"
#include "stage/mesh.h"

#include <array>
#include <box2d/b2_polygon_shape.h>

// Final: the base's destructor is not virtual, so a body is destroyed through its own class,
// and through nothing derived from it.
class PhysicsRect final : public PhysicsShape {
public:
    PhysicsRect() = default;
    ~PhysicsRect() = default;

    /// A box body centred at (x, y) pixels, w by h pixels, not turned: dynamic when the
    /// density is not 0, else static; then the mesh is rebuilt. A body held already is
    /// replaced. A null world, a world in the middle of a step, a size that is not finite
    /// or too small for the engine (a half-extent below b2_linearSlop metres, 0.15 pixels),
    /// one whose mass at the density overflows, or a non-finite centre is logged and changes
    /// nothing.
    void setup(b2World* world, float x, float y, float w, float h);
    /// Rebuilds the mesh from getWidth() and getHeight(): the rectangle centred on the
    /// origin in pixels, two triangles, static GPU usage.
    void updateMesh();
    /// Pixels; 0 before the first setup.
    float getWidth() const { return halfWidth * 2.0f; }
    float getHeight() const { return halfHeight * 2.0f; }
    /// The filled rectangle in the body's own frame, in pixels.
    const stage::VboMesh& getMesh() const { return mesh; }

    /// One force per vertex of a polygon: amount * (P - Vi) at P, P the point in metres and
    /// Vi the vertex carried into the world by `xf`. For a box they sum to
    /// 4 * amount * (P - origin) and turn nothing. Repulsion applies the negated forces.
    struct CornerForces {
        std::array<AppliedForce, b2_maxPolygonVertices> forces;
        int count = 0;
    };
    static CornerForces cornerForces(const b2Transform& xf, const b2PolygonShape& polygon,
                                     stage::Vec2f point, float amount);

    /// The rule above on every polygon fixture; wakes the body. Without a body, nothing.
    void addAttractionPoint(stage::Vec2f point, float amount);
    void addRepulsionForce(stage::Vec2f point, float amount);
    using PhysicsShape::addRepulsionForce;

    /// The mesh placed and turned with the body, filled in the caller's colour whatever its
    /// fill setting. The caller's style and transform are kept. Without a body, nothing.
    void draw() override;

private:
    void ruleForces(stage::Vec2f point, float amount, ForceSink& sink) const override;

    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    stage::VboMesh mesh;
};
