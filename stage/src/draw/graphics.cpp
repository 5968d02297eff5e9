// The public drawing calls: the background, the style and its stack, the matrix stack and
// the basic shapes. The state they keep is free of GL; what reaches GL goes through the
// renderer (renderer.h).
#include "stage/graphics.h"

#include "draw/draw_style.h"
#include "draw/graphics_state.h"
#include "render/projection.h"
#include "render/renderer.h"
#include "stage/log.h"
#include "stage/utils.h"

#include <algorithm>
#include <cmath>

namespace stage {
namespace {

// Keeps one shared GraphicsState that the style and matrix calls change and the shape calls read.
// A shape call builds its vertices in shared scratch storage and hands them to the renderer with
// the style and matrix in force at that moment; while the renderer is not ready, it draws nothing.
// State set before then is kept and applies to later draws. Code that changes the matrix also
// raises its revision number, by which the renderer notices the change. Nothing here locks, so the
// calls must not overlap across threads.
detail::GraphicsState& state() {
    return detail::graphicsState();
}

/// resolution + 1 points of the unit circle from angle 0, the last equal to the first; valid
/// until the next call.
const std::vector<float>& unitCircle(int resolution) {
    auto& s = state();
    // Counting starts at 1, so a slot whose lastUse is still 0 has never been used and is older
    // than any used one.
    const std::uint64_t use = ++s.circleUses;
    detail::UnitCircle* slot = &s.unitCircles[0];
    for (detail::UnitCircle& circle : s.unitCircles) {
        if (circle.resolution == resolution) {
            circle.lastUse = use;
            return circle.points;
        }
        // The strict comparison keeps the first of equal slots, so empty slots fill in array order
        // before any circle is evicted.
        if (circle.lastUse < slot->lastUse) {
            slot = &circle; // the least recently used, or one never used
        }
    }
    std::vector<float>& points = slot->points;
    // Two floats a point: resolution 4 gives 5 points and 10 floats.
    points.resize(static_cast<std::size_t>(resolution + 1) * 2);
    for (int i = 0; i < resolution; ++i) {
        const double angle = 2.0 * pi * i / resolution;
        points[i * 2] = static_cast<float>(std::cos(angle));
        points[i * 2 + 1] = static_cast<float>(std::sin(angle));
    }
    // Copied rather than computed, because the sine of a rounded 2 pi is not exactly 0 and the
    // outline would not close on the very same point.
    points[resolution * 2] = points[0];
    points[resolution * 2 + 1] = points[1];
    slot->resolution = resolution;
    slot->lastUse = use;
    return points;
}

/// Room for `floats` floats in the shared scratch storage; grows, never shrinks.
float* scratch(std::size_t floats) {
    // The pointer holds until a later call grows the vector, and every caller writes from its
    // start, so the contents must reach the renderer before the next shape is built.
    auto& s = state().scratch;
    if (s.size() < floats) {
        s.resize(floats);
    }
    return s.data();
}

void drawCircleAt(float x, float y, float z, float radius) {
    if (!detail::rendererReady()) {
        return;
    }
    const int resolution = state().style.circleResolution;
    const std::vector<float>& unit = unitCircle(resolution);
    const bool filled = state().style.filled;
    // The rim includes the repeated first point. At resolution 20 it has 21 points: an outline
    // sends 21 vertices, a filled circle 22 with its centre, which takes 66 floats.
    const int rim = resolution + 1;
    const int count = filled ? rim + 1 : rim;
    float* v = scratch(static_cast<std::size_t>(count) * 3);
    // A triangle fan turns about its first vertex, so the centre must come before the rim; an
    // outline leaves it out.
    if (filled) {
        *v++ = x;
        *v++ = y;
        *v++ = z;
    }
    for (int i = 0; i < rim; ++i) {
        *v++ = x + radius * unit[i * 2];
        *v++ = y + radius * unit[i * 2 + 1];
        *v++ = z;
    }
    // By now v points past the last vertex, so the start is taken from the scratch storage again;
    // nothing has resized it since.
    detail::drawShape(detail::currentDrawStyle(),
                      filled ? PrimitiveMode::TriangleFan : PrimitiveMode::LineStrip,
                      state().scratch.data(), 3, static_cast<std::size_t>(count), nullptr, 0,
                      PolyRenderMode::Fill);
}

void drawLineBetween(const Vec3f& from, const Vec3f& to) {
    if (!detail::rendererReady()) {
        return;
    }
    float* v = scratch(6);
    v[0] = from.x;
    v[1] = from.y;
    v[2] = from.z;
    v[3] = to.x;
    v[4] = to.y;
    v[5] = to.z;
    detail::drawShape(detail::currentDrawStyle(), PrimitiveMode::Lines, v, 3, 2, nullptr, 0,
                      PolyRenderMode::Fill);
}

// The style and matrix stacks share their bookkeeping; `name` is "Style" or "Matrix", as in
// the functions' names.
template <class T>
void pushLevel(std::array<T, detail::maxStackDepth>& stack, int& depth, const T& current,
               const char* name) {
    // The depth is both the number of saved levels and the index of the next free entry, so at 32
    // there is no entry left to write.
    if (depth >= detail::maxStackDepth) {
        logModule(LogLevel::Warning, "stage",
                  "push%s: the stack is full (%d deep), push ignored; is a pop%s missing?", name,
                  detail::maxStackDepth, name);
        return;
    }
    stack[depth++] = current;
}

// Returns whether the current value was replaced, so that popMatrix raises the revision only for a
// pop that happened.
template <class T>
bool popLevel(const std::array<T, detail::maxStackDepth>& stack, int& depth, T& current,
              const char* name) {
    if (depth == 0) {
        logModule(LogLevel::Warning, "stage", "pop%s without push%s: pop ignored", name, name);
        return false;
    }
    current = stack[--depth];
    return true;
}

/// A frame must end with every push popped; if not, say so and go back to the outermost
/// level, as if the missing pops had run.
template <class T>
bool resetLevels(const std::array<T, detail::maxStackDepth>& stack, int& depth, T& current,
                 const char* name) {
    if (depth == 0) {
        return false;
    }
    logModule(LogLevel::Warning, "stage",
              "%d push%s without pop%s at the end of the frame: the stack is reset", depth, name,
              name);
    // The first entry holds what was current before the outermost unmatched push. With three
    // pushes left over, the two inner levels are dropped unread.
    current = stack[0];
    depth = 0;
    return true;
}

void setMatrix(const Matrix4& m) {
    state().matrix = m;
    ++state().matrixRevision;
}

} // namespace

// Background.

void background(const Color& color) {
    // Stored even when there is nothing to clear yet, so getBackgroundColor reports it either way.
    state().background = color;
    if (detail::rendererReady()) {
        detail::rendererClear(color);
    }
}

void backgroundHex(int hex, int alpha) {
    background(Color::fromHex(hex, alpha));
}
Color getBackgroundColor() {
    return state().background;
}
void setBackgroundAuto(bool on) {
    state().backgroundAuto = on;
}
bool getBackgroundAuto() {
    return state().backgroundAuto;
}

// Style.

void setColor(int gray) {
    state().style.color = Color(static_cast<float>(gray));
}

void setColor(int red, int green, int blue, int alpha) {
    state().style.color = Color(static_cast<float>(red), static_cast<float>(green),
                                static_cast<float>(blue), static_cast<float>(alpha));
}

void setColor(const Color& color) {
    state().style.color = color;
}

// The alpha argument replaces the color's own alpha.
void setColor(const Color& color, int alpha) {
    setColor(color.r, color.g, color.b, alpha);
}

void setHexColor(int hex, int alpha) {
    state().style.color = Color::fromHex(hex, alpha);
}
void fill() {
    state().style.filled = true;
}
void noFill() {
    state().style.filled = false;
}
void enableAlphaBlending() {
    state().style.blending = true;
}
void disableAlphaBlending() {
    state().style.blending = false;
}
// Fewer than three segments would draw a line or nothing where a circle was asked for; more
// than the maximum would only cost time and memory.
void setCircleResolution(int segments) {
    // A request for 2, 0 or a negative count becomes 3.
    state().style.circleResolution = std::clamp(segments, 3, maxCircleResolution);
}
const Style& getStyle() {
    return state().style;
}

void enableAntiAliasing() {
    state().antiAliasing = true;
    // Without a renderer only the wish is recorded here.
    if (detail::rendererReady()) {
        detail::rendererSetMultisampling(state().antiAliasing);
    }
}

void disableAntiAliasing() {
    state().antiAliasing = false;
    if (detail::rendererReady()) {
        detail::rendererSetMultisampling(state().antiAliasing);
    }
}

bool getAntiAliasing() {
    return state().antiAliasing;
}

void pushStyle() {
    auto& s = state();
    pushLevel(s.styleStack, s.styleDepth, s.style, "Style");
}

void popStyle() {
    auto& s = state();
    popLevel(s.styleStack, s.styleDepth, s.style, "Style");
}

int getStyleDepth() {
    return state().styleDepth;
}

// Matrices.

void pushMatrix() {
    auto& s = state();
    pushLevel(s.matrixStack, s.matrixDepth, s.matrix, "Matrix");
}

void popMatrix() {
    auto& s = state();
    if (popLevel(s.matrixStack, s.matrixDepth, s.matrix, "Matrix")) {
        ++s.matrixRevision;
    }
}

// Matrices are stored by columns, with the translation in elements 12 to 14. The offset goes
// through the existing axes, so it is measured in the current, already scaled and turned, units:
// after scale(2, 2, 2), translate(5, 0, 0) adds 10 to m[12].
void translate(float x, float y, float z) {
    Matrix4& m = state().matrix;
    for (int row = 0; row < 4; ++row) {
        m[12 + row] += m[row] * x + m[4 + row] * y + m[8 + row] * z;
    }
    ++state().matrixRevision;
}

void translate(const Vec3f& offset) {
    translate(offset.x, offset.y, offset.z);
}

// Turns the matrix's first two columns and leaves the z and translation columns alone, so the turn
// is about the current origin. From the identity, 90 degrees makes the first column (0, 1) up to
// rounding, which takes the point (1, 0) to (0, 1).
void rotate(float degrees) {
    const double radians = degrees * pi / 180.0;
    const float c = static_cast<float>(std::cos(radians));
    const float s = static_cast<float>(std::sin(radians));
    Matrix4& m = state().matrix;
    for (int row = 0; row < 4; ++row) {
        // Both old values are read first, since the second assignment still needs the x that the
        // first overwrites.
        const float x = m[row];
        const float y = m[4 + row];
        m[row] = x * c + y * s;
        m[4 + row] = y * c - x * s;
    }
    ++state().matrixRevision;
}

void rotate(float degrees, float x, float y, float z) {
    // About +z or -z, the usual case in the plane: the same matrix without the general
    // product.
    if (x == 0.0f && y == 0.0f && z != 0.0f && std::isfinite(z)) {
        // Turning about -z by 30 degrees is turning about +z by -30; the length of the axis does
        // not matter.
        rotate(z > 0.0f ? degrees : -degrees);
        return;
    }
    // Squared in double, because a component such as 1e30 squared would overflow a float. An
    // infinite or NaN component still gives a length that is not finite, and the matrix stays as
    // it was.
    const double length = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    if (length == 0.0 || !std::isfinite(length)) {
        return; // no axis to turn about
    }
    const double ax = x / length, ay = y / length, az = z / length;
    const double radians = degrees * pi / 180.0;
    const double c = std::cos(radians), s = std::sin(radians), t = 1.0 - c;
    // The axis-angle rotation fills the upper 3 x 3 part, by columns; the identity supplies the
    // rest. For the axis (0, 0, 1) it reduces to r[0] = c, r[1] = s, r[4] = -s, the same turn as
    // the plane version.
    Matrix4 r = detail::identityMatrix;
    r[0] = static_cast<float>(t * ax * ax + c);
    r[1] = static_cast<float>(t * ax * ay + s * az);
    r[2] = static_cast<float>(t * ax * az - s * ay);
    r[4] = static_cast<float>(t * ax * ay - s * az);
    r[5] = static_cast<float>(t * ay * ay + c);
    r[6] = static_cast<float>(t * ay * az + s * ax);
    r[8] = static_cast<float>(t * ax * az + s * ay);
    r[9] = static_cast<float>(t * ay * az - s * ax);
    r[10] = static_cast<float>(t * az * az + c);
    setMatrix(detail::multiply(state().matrix, r));
}

// Scales the three axis columns but not the translation, so the current origin stays put: after
// translate(10, 0, 0), scale(2, 2, 2) takes x = 1 to 12.
void scale(float x, float y, float z) {
    Matrix4& m = state().matrix;
    for (int row = 0; row < 4; ++row) {
        m[row] *= x;
        m[4 + row] *= y;
        m[8 + row] *= z;
    }
    ++state().matrixRevision;
}

const Matrix4& getCurrentMatrix() {
    return state().matrix;
}
int getMatrixDepth() {
    return state().matrixDepth;
}

Vec3f transformPoint(const Vec3f& p) {
    return detail::transformAffine(state().matrix, p);
}

// Saved matrix levels are discarded without a warning, so a popMatrix for a push made before this
// call finds an empty stack and is ignored. The style and its stack are untouched.
void setupScreen() {
    detail::rendererSetScreenView();
    auto& s = state();
    s.matrix = detail::identityMatrix;
    s.matrixDepth = 0;
    ++s.matrixRevision;
}

const Matrix4& getProjectionMatrix() {
    return detail::rendererProjection();
}

// Shapes.

void drawCircle(float x, float y, float radius) {
    drawCircleAt(x, y, 0.0f, radius);
}
void drawCircle(const Vec3f& c, float radius) {
    drawCircleAt(c.x, c.y, c.z, radius);
}
void drawLine(float x1, float y1, float x2, float y2) {
    drawLineBetween({x1, y1}, {x2, y2});
}
void drawLine(const Vec3f& from, const Vec3f& to) {
    drawLineBetween(from, to);
}

// The renderer.

void flushDrawing() {
    if (detail::rendererReady()) {
        detail::flushStream();
    }
}

std::uint64_t getDrawCallCount() {
    return detail::rendererDrawCalls();
}

// Meant for after the frame's last drawing, since it also takes back pushes that are still open.
// Only the matrix has a revision to raise, and only when its stack was really reset.
void checkStacksAtFrameEnd() {
    auto& s = state();
    resetLevels(s.styleStack, s.styleDepth, s.style, "Style");
    if (resetLevels(s.matrixStack, s.matrixDepth, s.matrix, "Matrix")) {
        ++s.matrixRevision;
    }
}

namespace detail {

// Never destroyed, as the renderer's state is, for drawing done by static destructors.
GraphicsState& graphicsState() {
    // Made on the first call, so drawing calls from another file's static initialisers find it
    // ready too.
    static GraphicsState* graphics = new GraphicsState();
    return *graphics;
}

DrawStyle currentDrawStyle() {
    const GraphicsState& s = state();
    return {s.style, s.matrix, s.matrixRevision};
}

} // namespace detail

} // namespace stage
