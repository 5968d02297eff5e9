// Box2D's debug-drawing interface on stage's drawing calls, in pixels. The world wrapper owns
// one and configures it; nothing hands it to the engine, so in this program it never draws.
#pragma once

#include <box2d/b2_draw.h>

class PhysicsDebugRenderer : public b2Draw {
public:
    /// Pixels per engine metre; 30 until set.
    void setScale(float pixelsPerMetre);
    float getScale() const { return scale; }

    // Outlines only, in the engine's colour, each call leaving the caller's style and
    // transform as they were.
    void DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override;
    void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis,
                         const b2Color& color) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override;
    void DrawTransform(const b2Transform& xf) override;
    void DrawPoint(const b2Vec2& p, float size, const b2Color& color) override;

private:
    float scale = 30.0f;
};
