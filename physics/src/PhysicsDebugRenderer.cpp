/*
 * Draws the engine's debug shapes as lines and circles, multiplying positions in metres by the
 * scale to get pixels. The scale has to be set before drawing starts, which the world does in its
 * init. Each shape is drawn between beginStyle and popStyle, so its colour does not leak into
 * later drawing.
 */
#include "physics/PhysicsDebugRenderer.h"

#include "stage/graphics.h"

namespace {

// Sets the engine's colour (channels 0 to 1) inside a saved style; the caller pops it.
void beginStyle(const b2Color& color, bool filled) {
    stage::pushStyle();
    if (filled) {
        stage::fill();
    } else {
        stage::noFill();
    }
    // The cast truncates: a channel of 0.5 gives 127, and 1.0 gives 255.
    stage::setColor(static_cast<int>(color.r * 255.0f), static_cast<int>(color.g * 255.0f),
                    static_cast<int>(color.b * 255.0f), static_cast<int>(color.a * 255.0f));
}

} // namespace

void PhysicsDebugRenderer::setScale(float pixelsPerMetre) {
    scale = pixelsPerMetre;
}

void PhysicsDebugRenderer::DrawPolygon(const b2Vec2* vertices, int32 vertexCount,
                                       const b2Color& color) {
    if (vertexCount < 2) {
        return;
    }
    beginStyle(color, false);
    for (int32 i = 0; i < vertexCount; ++i) {
        const b2Vec2& a = vertices[i];
        // The modulo closes the outline: with 4 vertices, i = 3 joins the last one to vertex 0.
        const b2Vec2& b = vertices[(i + 1) % vertexCount];
        stage::drawLine(a.x * scale, a.y * scale, b.x * scale, b.y * scale);
    }
    stage::popStyle();
}

// Drawn as an outline without a fill, so overlapping shapes stay visible.
void PhysicsDebugRenderer::DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount,
                                            const b2Color& color) {
    DrawPolygon(vertices, vertexCount, color);
}

void PhysicsDebugRenderer::DrawCircle(const b2Vec2& center, float radius, const b2Color& color) {
    beginStyle(color, false);
    stage::drawCircle(center.x * scale, center.y * scale, radius * scale);
    stage::popStyle();
}

void PhysicsDebugRenderer::DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis,
                                           const b2Color& color) {
    DrawCircle(center, radius, color);
    // The axis has unit length, so the line ends on the circle and shows its angle: centre (2, 1),
    // radius 0.5 and axis (1, 0) give (2.5, 1). Still in metres, since DrawSegment does the
    // scaling.
    const b2Vec2 rim = center + radius * axis;
    DrawSegment(center, rim, color);
}

void PhysicsDebugRenderer::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) {
    beginStyle(color, false);
    stage::drawLine(p1.x * scale, p1.y * scale, p2.x * scale, p2.y * scale);
    stage::popStyle();
}

void PhysicsDebugRenderer::DrawTransform(const b2Transform& xf) {
    // Axes a fifth of a metre long: x red, y green.
    constexpr float kAxis = 0.2f;
    DrawSegment(xf.p, xf.p + kAxis * xf.q.GetXAxis(), b2Color(1.0f, 0.0f, 0.0f));
    DrawSegment(xf.p, xf.p + kAxis * xf.q.GetYAxis(), b2Color(0.0f, 1.0f, 0.0f));
}

void PhysicsDebugRenderer::DrawPoint(const b2Vec2& p, float size, const b2Color& color) {
    beginStyle(color, true);
    // The size is a diameter in pixels and is not scaled: 6 draws a radius of 3 at any scale.
    stage::drawCircle(p.x * scale, p.y * scale, size / 2.0f);
    stage::popStyle();
}
