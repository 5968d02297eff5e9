// Small value types shared by every part of stage: points, colours, the 4 x 4 matrix, the
// drawing style, how shapes are drawn and GPU buffers used.
//
// Coordinates are window pixels with the origin at the top-left corner and y growing
// downwards. Angles are degrees; a positive angle turns +x towards +y, which is clockwise
// on screen.
#pragma once

#include <array>
#include <cmath>

namespace stage {

/// A point or offset in two dimensions; (0, 0) when default-made.
struct Vec2f {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2f() = default;
    constexpr Vec2f(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2f operator+(const Vec2f& o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2f operator-(const Vec2f& o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2f operator-() const { return {-x, -y}; }
    constexpr Vec2f operator*(float s) const { return {x * s, y * s}; }
    Vec2f& operator+=(const Vec2f& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2f& operator-=(const Vec2f& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vec2f& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr bool operator==(const Vec2f& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Vec2f& o) const { return !(*this == o); }

    float length() const { return std::sqrt(x * x + y * y); }
    float distance(const Vec2f& o) const { return (*this - o).length(); }
};

/// A point in three dimensions; drawing happens in the plane z = 0.
struct Vec3f {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3f() = default;
    constexpr Vec3f(float x_, float y_, float z_ = 0.0f) : x(x_), y(y_), z(z_) {}
    constexpr Vec3f(const Vec2f& v) : x(v.x), y(v.y), z(0.0f) {} // NOLINT: widening is lossless

    /// Keeps x and y.
    constexpr operator Vec2f() const { return {x, y}; } // NOLINT: the documented narrowing

    constexpr Vec3f operator+(const Vec3f& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3f operator-(const Vec3f& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3f operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr bool operator==(const Vec3f& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const Vec3f& o) const { return !(*this == o); }
};

/// An 8-bit RGBA colour. Packed colours elsewhere in stage are 0xRRGGBB integers with the
/// alpha given separately (255 is opaque).
struct Color {
    unsigned char r = 255;
    unsigned char g = 255;
    unsigned char b = 255;
    unsigned char a = 255;

    /// The largest value of a channel.
    static constexpr float limit() { return 255.0f; }

    constexpr Color() = default;
    /// A grey level with an alpha, each 0 to 255 (clamped).
    constexpr Color(float gray, float alpha = limit())
        : r(clamp(gray)), g(clamp(gray)), b(clamp(gray)), a(clamp(alpha)) {}
    constexpr Color(float red, float green, float blue, float alpha = limit())
        : r(clamp(red)), g(clamp(green)), b(clamp(blue)), a(clamp(alpha)) {}

    /// From 0xRRGGBB and an alpha.
    static constexpr Color fromHex(int hex, int alpha = 255) {
        return Color(static_cast<float>((hex >> 16) & 0xff), static_cast<float>((hex >> 8) & 0xff),
                     static_cast<float>(hex & 0xff), static_cast<float>(alpha));
    }
    constexpr int getHex() const { return (r << 16) | (g << 8) | b; }

    constexpr bool operator==(const Color& o) const {
        return r == o.r && g == o.g && b == o.b && a == o.a;
    }
    constexpr bool operator!=(const Color& o) const { return !(*this == o); }

private:
    static constexpr unsigned char clamp(float v) {
        // NaN compares false both ways and lands on 0.
        return v >= limit() ? 255 : (v > 0.0f ? static_cast<unsigned char>(v) : 0);
    }
};

/// A 4 x 4 matrix, column-major, applied to points as M * p (the matrix stack's, stage/graphics.h).
using Matrix4 = std::array<float, 16>;

/// The current style of drawing (stage/graphics.h).
struct Style {
    Color color; ///< opaque white at start
    bool filled = true;
    bool blending = false; ///< alpha blending
    int circleResolution = 20;
};

/// How a mesh's vertices make shapes (stage/mesh.h).
enum class PrimitiveMode {
    Triangles,
    TriangleStrip,
    TriangleFan,
    Lines,
    LineStrip,
    LineLoop,
    Points
};

/// OpenGL's buffer usage hints, by GL's own numbers, for VboMesh::setUsage: data given once
/// and drawn many times, changed now and then, or changed every frame.
constexpr int StaticDraw = 35044;  // GL_STATIC_DRAW
constexpr int DynamicDraw = 35048; // GL_DYNAMIC_DRAW
constexpr int StreamDraw = 35040;  // GL_STREAM_DRAW

/// How polygons are drawn; Fill is 2.
enum class PolyRenderMode { Points = 0, Wireframe = 1, Fill = 2 };

} // namespace stage
