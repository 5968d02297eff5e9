// Outlines: Rectangle, and Path, a set of closed or open outlines that tessellates into a
// filled Mesh. As in canvas and SVG, a fill closes every outline implicitly; only drawing the
// outlines as lines leaves an open one open.
#pragma once

#include "stage/mesh.h"
#include "stage/types.h"

#include <vector>

namespace stage {

/// An axis-aligned rectangle; "top" is the side with the smaller y, the upper side on screen.
struct Rectangle {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rectangle() = default;
    constexpr Rectangle(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}

    constexpr Vec3f getTopLeft() const { return {x, y, 0.0f}; }
    constexpr Vec3f getTopRight() const { return {x + width, y, 0.0f}; }
    constexpr Vec3f getBottomRight() const { return {x + width, y + height, 0.0f}; }
    constexpr Vec3f getBottomLeft() const { return {x, y + height, 0.0f}; }
    constexpr Vec3f getCenter() const { return {x + width / 2, y + height / 2, 0.0f}; }
    constexpr bool inside(float px, float py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

enum class WindingRule { Odd, NonZero, Positive, Negative, AbsGeqTwo };

class Path {
public:
    /// Filled, odd winding rule, no outlines.
    Path() = default;

    /// Starts a new outline at the point.
    void moveTo(const Vec3f& p);
    /// Adds a point to the current outline (starting one at the point if there is none).
    void lineTo(const Vec3f& p);
    /// Closes the current outline; the next lineTo starts a new one at its last point.
    void close();
    void clear();

    void setFilled(bool filled);
    bool isFilled() const { return filled; }
    void setWindingRule(WindingRule rule);
    WindingRule getWindingRule() const { return winding; }

    const std::vector<std::vector<Vec3f>>& getOutlines() const { return outlines; }

    /// Triangles covering the inside of the outlines by the winding rule, each outline closed
    /// implicitly whether close() was called or not (mode Triangles, z = 0, indexed). Outlines
    /// of fewer than three points enclose nothing. Computed once and kept until the path
    /// changes.
    const Mesh& getTessellation() const;

    /// Draws the tessellation when filled, else the outlines as lines: closed ones as loops,
    /// open ones without the edge back to their first point.
    void draw() const;

private:
    std::vector<std::vector<Vec3f>> outlines;
    std::vector<bool> outlineClosed; // one flag per outline
    bool filled = true;
    bool lastClosed = false;
    WindingRule winding = WindingRule::Odd;
    mutable Mesh tessellation;
    mutable bool tessellationValid = false;
};

} // namespace stage
