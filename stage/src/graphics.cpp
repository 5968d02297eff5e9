// The renderer's core: style and matrix stacks, the screen view, the GL state cache and the
// basic shapes. Drawing goes through vertex arrays and touches GL only where its state
// differs from what the cache says GL holds.
#include "stage/graphics.h"

#include "context.h"
#include "renderer.h"
#include "stage/log.h"

#include <algorithm>
#include <cmath>

namespace stage {
namespace {

detail::GraphicsState& state() {
    return detail::context().graphics;
}
detail::RendererState& renderer() {
    return detail::context().graphics.renderer;
}

constexpr double pi = 3.14159265358979323846;
constexpr Matrix4 identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

/// a * b, column-major.
Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 r{};
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a[k * 4 + row] * b[c * 4 + k];
            }
            r[c * 4 + row] = sum;
        }
    }
    return r;
}

/// The default screen view for a w x h framebuffer: a 60 degree perspective whose camera
/// sits on the centre line at the distance where z = 0 shows one unit per pixel, with the
/// camera folded in so that drawing coordinates start at identity. The axes are flipped so
/// that y grows downwards from the top-left corner.
Matrix4 screenProjection(int width, int height) {
    // A minimised window has a 0 x 0 framebuffer; a 1 x 1 view keeps every term finite.
    const double w = std::max(width, 1);
    const double h = std::max(height, 1);
    const double halfFov = 30.0 * pi / 180.0;
    const double f = 1.0 / std::tan(halfFov);
    const double distance = (h / 2.0) * f;
    const double nearPlane = distance / 10.0;
    const double farPlane = distance * 10.0;
    const double aspect = w / h;

    Matrix4 perspective{};
    perspective[0] = static_cast<float>(f / aspect);
    perspective[5] = static_cast<float>(f);
    perspective[10] = static_cast<float>((farPlane + nearPlane) / (nearPlane - farPlane));
    perspective[11] = -1.0f;
    perspective[14] = static_cast<float>(2.0 * farPlane * nearPlane / (nearPlane - farPlane));

    // Eye space: x' = x - w/2, y' = h/2 - y, z' = z - distance.
    Matrix4 camera = identity;
    camera[5] = -1.0f;
    camera[12] = static_cast<float>(-w / 2.0);
    camera[13] = static_cast<float>(h / 2.0);
    camera[14] = static_cast<float>(-distance);
    return multiply(perspective, camera);
}

void uploadProjection(const Matrix4& projection) {
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection.data());
    glMatrixMode(GL_MODELVIEW);
}

void clearToBackground() {
    const Color& c = state().background;
    const float l = Color::limit();
    glClearColor(c.r / l, c.g / l, c.b / l, c.a / l);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void applyMultisampling() {
    if (state().antiAliasing) {
        glEnable(GL_MULTISAMPLE);
    } else {
        glDisable(GL_MULTISAMPLE);
    }
}

/// resolution + 1 points of the unit circle from angle 0, the last equal to the first.
const std::vector<float>& unitCircle(int resolution) {
    auto& circles = renderer().unitCircles;
    auto found = circles.find(resolution);
    if (found != circles.end()) {
        return found->second;
    }
    std::vector<float> points(static_cast<std::size_t>(resolution + 1) * 2);
    for (int i = 0; i < resolution; ++i) {
        const double angle = 2.0 * pi * i / resolution;
        points[i * 2] = static_cast<float>(std::cos(angle));
        points[i * 2 + 1] = static_cast<float>(std::sin(angle));
    }
    points[resolution * 2] = points[0];
    points[resolution * 2 + 1] = points[1];
    return circles.emplace(resolution, std::move(points)).first->second;
}

/// Room for `floats` floats in the shared scratch storage; grows, never shrinks.
float* scratch(std::size_t floats) {
    auto& s = renderer().scratch;
    if (s.size() < floats) {
        s.resize(floats);
    }
    return s.data();
}

/// Draws `count` points of the scratch storage (x, y, z in drawing coordinates). Shapes are
/// carried through the current matrix here rather than by GL: a new modelview for every
/// small shape costs the driver more than transforming its few points.
void drawScratch(GLenum primitive, int count) {
    float* v = renderer().scratch.data();
    const auto n = static_cast<std::size_t>(count);
    if (detail::transformInPlace(v, n)) {
        detail::preparePretransformedDraw(GL_FILL, n);
    } else {
        detail::prepareUntexturedDraw(GL_FILL, n);
    }
    detail::bindArrayBuffer(0);
    detail::setVertexPointer(3, v);
    glDrawArrays(primitive, 0, count);
}

void drawCircleAt(float x, float y, float z, float radius) {
    if (!detail::rendererReady()) {
        return;
    }
    const int resolution = state().style.circleResolution;
    const std::vector<float>& unit = unitCircle(resolution);
    const bool filled = state().style.filled;
    const int rim = resolution + 1;
    const int count = filled ? rim + 1 : rim;
    float* v = scratch(static_cast<std::size_t>(count) * 3);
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
    drawScratch(filled ? GL_TRIANGLE_FAN : GL_LINE_STRIP, count);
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
    drawScratch(GL_LINES, 2);
}

// The style and matrix stacks share their bookkeeping; `name` is "Style" or "Matrix", as in
// the functions' names.
template <class T>
void pushLevel(std::array<T, detail::maxStackDepth>& stack, int& depth, const T& current,
               const char* name) {
    if (depth >= detail::maxStackDepth) {
        logModule(LogLevel::Warning, "stage",
                  "push%s: the stack is full (%d deep), push ignored; is a pop%s missing?", name,
                  detail::maxStackDepth, name);
        return;
    }
    stack[depth++] = current;
}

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
    current = stack[0];
    depth = 0;
    return true;
}

void setMatrix(const Matrix4& m) {
    state().matrix = m;
    state().matrixDirty = true;
}

} // namespace

// Background.

void background(const Color& color) {
    state().background = color;
    if (detail::rendererReady()) {
        clearToBackground();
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
// Fewer than three segments would draw a line or nothing where a circle was asked for.
void setCircleResolution(int segments) {
    state().style.circleResolution = std::max(segments, 3);
}
const Style& getStyle() {
    return state().style;
}

void enableAntiAliasing() {
    state().antiAliasing = true;
    if (detail::rendererReady()) {
        applyMultisampling();
    }
}

void disableAntiAliasing() {
    state().antiAliasing = false;
    if (detail::rendererReady()) {
        applyMultisampling();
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
        s.matrixDirty = true;
    }
}

void translate(float x, float y, float z) {
    Matrix4& m = state().matrix;
    for (int row = 0; row < 4; ++row) {
        m[12 + row] += m[row] * x + m[4 + row] * y + m[8 + row] * z;
    }
    state().matrixDirty = true;
}

void translate(const Vec3f& offset) {
    translate(offset.x, offset.y, offset.z);
}

void rotate(float degrees) {
    const double radians = degrees * pi / 180.0;
    const float c = static_cast<float>(std::cos(radians));
    const float s = static_cast<float>(std::sin(radians));
    Matrix4& m = state().matrix;
    for (int row = 0; row < 4; ++row) {
        const float x = m[row];
        const float y = m[4 + row];
        m[row] = x * c + y * s;
        m[4 + row] = y * c - x * s;
    }
    state().matrixDirty = true;
}

void rotate(float degrees, float x, float y, float z) {
    // About +z or -z, the usual case in the plane: the same matrix without the general
    // product.
    if (x == 0.0f && y == 0.0f && z != 0.0f && std::isfinite(z)) {
        rotate(z > 0.0f ? degrees : -degrees);
        return;
    }
    const double length = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    if (length == 0.0 || !std::isfinite(length)) {
        return; // no axis to turn about
    }
    const double ax = x / length, ay = y / length, az = z / length;
    const double radians = degrees * pi / 180.0;
    const double c = std::cos(radians), s = std::sin(radians), t = 1.0 - c;
    Matrix4 r = identity;
    r[0] = static_cast<float>(t * ax * ax + c);
    r[1] = static_cast<float>(t * ax * ay + s * az);
    r[2] = static_cast<float>(t * ax * az - s * ay);
    r[4] = static_cast<float>(t * ax * ay - s * az);
    r[5] = static_cast<float>(t * ay * ay + c);
    r[6] = static_cast<float>(t * ay * az + s * ax);
    r[8] = static_cast<float>(t * ax * az + s * ay);
    r[9] = static_cast<float>(t * ay * az - s * ax);
    r[10] = static_cast<float>(t * az * az + c);
    setMatrix(multiply(state().matrix, r));
}

void scale(float x, float y, float z) {
    Matrix4& m = state().matrix;
    for (int row = 0; row < 4; ++row) {
        m[row] *= x;
        m[4 + row] *= y;
        m[8 + row] *= z;
    }
    state().matrixDirty = true;
}

const Matrix4& getCurrentMatrix() {
    return state().matrix;
}
int getMatrixDepth() {
    return state().matrixDepth;
}

Vec3f transformPoint(const Vec3f& p) {
    const Matrix4& m = state().matrix;
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

void setupScreen() {
    auto& s = state();
    auto& r = s.renderer;
    const auto& window = detail::context().window;
    r.viewportWidth = std::max(window.width, 0);
    r.viewportHeight = std::max(window.height, 0);
    r.projection = screenProjection(r.viewportWidth, r.viewportHeight);
    s.matrix = identity;
    s.matrixDepth = 0;
    s.matrixDirty = true;
    if (detail::rendererReady()) {
        glViewport(0, 0, r.viewportWidth, r.viewportHeight);
        uploadProjection(r.projection);
    }
}

const Matrix4& getProjectionMatrix() {
    return renderer().projection;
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

void checkStacksAtFrameEnd() {
    auto& s = state();
    resetLevels(s.styleStack, s.styleDepth, s.style, "Style");
    if (resetLevels(s.matrixStack, s.matrixDepth, s.matrix, "Matrix")) {
        s.matrixDirty = true;
    }
}

namespace detail {

// Hooks.

void rendererContextCreated() {
    auto& r = renderer();
    r.ready = true;
    r.glyphTexture = 0; // any earlier one went with its context

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    applyMultisampling();

    GlStateCache gl;
    gl.known = true;
    gl.polygonMode = GL_FILL;
    r.gl = gl;

    setupScreen();
}

void rendererContextDestroyed() {
    auto& r = renderer();
    if (r.ready && r.glyphTexture != 0) {
        glDeleteTextures(1, &r.glyphTexture);
    }
    r.glyphTexture = 0;
    r.ready = false;
    r.gl = GlStateCache{};
}

void rendererBeginFrame() {
    if (state().backgroundAuto && rendererReady()) {
        clearToBackground();
    }
    setupScreen();
}

void rendererEndFrame() {
    checkStacksAtFrameEnd();
}

// Drawing helpers.

bool rendererReady() {
    return renderer().ready && context().window.window != nullptr;
}

unsigned long long rendererContextGeneration() {
    return context().window.contextGeneration;
}

namespace {

/// GL's modelview := the current matrix, unless it holds it already.
void loadModelview() {
    auto& s = state();
    auto& gl = renderer().gl;
    if (s.matrixDirty || gl.modelviewIdentity) {
        glLoadMatrixf(s.matrix.data());
        s.matrixDirty = false;
        gl.modelviewIdentity = false;
    }
}

void loadIdentityModelview() {
    auto& gl = renderer().gl;
    if (!gl.modelviewIdentity) {
        glLoadIdentity();
        gl.modelviewIdentity = true;
        state().matrixDirty = true; // GL no longer holds the current matrix
    }
}

/// The style's colour for `count` vertices, as the colour array.
void useVertexColors(const Color& c, std::size_t count) {
    auto& r = renderer();
    const std::uint32_t packed = (std::uint32_t(c.r) << 24) | (std::uint32_t(c.g) << 16) |
                                 (std::uint32_t(c.b) << 8) | std::uint32_t(c.a);
    if (packed != r.vertexColorsValue) {
        r.vertexColorsValue = packed;
        r.vertexColorsFilled = 0;
    }
    if (r.vertexColorsFilled < count) {
        if (r.vertexColors.size() < count * 4) {
            r.vertexColors.resize(count * 4); // grows, never shrinks
        }
        for (std::size_t i = r.vertexColorsFilled; i < count; ++i) {
            unsigned char* rgba = &r.vertexColors[i * 4];
            rgba[0] = c.r;
            rgba[1] = c.g;
            rgba[2] = c.b;
            rgba[3] = c.a;
        }
        r.vertexColorsFilled = count;
    }
    setColorArray(true);
    auto& gl = r.gl;
    const void* pointer = r.vertexColors.data();
    if (gl.colorPointer != pointer) {
        bindArrayBuffer(0); // the pointer is client memory
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, pointer);
        gl.colorPointer = pointer;
    }
    // GL's current colour is undefined after a draw that reads a colour array.
    gl.colorKnown = false;
}

void prepareStyle(GLenum polygonMode, std::size_t vertexCount) {
    auto& s = state();
    setTexture(0);
    setTexCoordArray(false);
    const Color& c = s.style.color;
    // An opaque colour blended over anything is the colour itself, so GL's blending stays
    // off for it: switching it on and off around every opaque line costs the driver a
    // pipeline change and a copy of its state per draw.
    setBlending(s.style.blending && c.a < 255);
    useVertexColors(c, vertexCount);
    setPolygonMode(polygonMode);
}

} // namespace

void prepareUntexturedDraw(GLenum polygonMode, std::size_t vertexCount) {
    loadModelview();
    prepareStyle(polygonMode, vertexCount);
}

void preparePretransformedDraw(GLenum polygonMode, std::size_t vertexCount) {
    loadIdentityModelview();
    prepareStyle(polygonMode, vertexCount);
}

bool transformInPlace(float* xyz, std::size_t count) {
    const Matrix4& m = state().matrix;
    if (m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i, xyz += 3) {
        const float x = xyz[0], y = xyz[1], z = xyz[2];
        xyz[0] = m[0] * x + m[4] * y + m[8] * z + m[12];
        xyz[1] = m[1] * x + m[5] * y + m[9] * z + m[13];
        xyz[2] = m[2] * x + m[6] * y + m[10] * z + m[14];
    }
    return true;
}

void setPolygonMode(GLenum mode) {
    auto& gl = renderer().gl;
    if (gl.polygonMode != static_cast<int>(mode)) {
        glPolygonMode(GL_FRONT_AND_BACK, mode);
        gl.polygonMode = static_cast<int>(mode);
    }
}

void setBlending(bool on) {
    auto& gl = renderer().gl;
    if (gl.blend == on) {
        return;
    }
    if (on) {
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
    gl.blend = on;
}

void setColorRGBA(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    auto& gl = renderer().gl;
    const std::uint32_t packed = (std::uint32_t(r) << 24) | (std::uint32_t(g) << 16) |
                                 (std::uint32_t(b) << 8) | std::uint32_t(a);
    if (gl.colorKnown && gl.color == packed) {
        return;
    }
    glColor4ub(r, g, b, a);
    gl.color = packed;
    gl.colorKnown = true;
}

void setTexture(GLuint texture) {
    auto& gl = renderer().gl;
    const bool on = texture != 0;
    if (gl.texture2D != on) {
        if (on) {
            glEnable(GL_TEXTURE_2D);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
        gl.texture2D = on;
    }
    if (on && gl.texture != texture) {
        glBindTexture(GL_TEXTURE_2D, texture);
        gl.texture = texture;
    }
}

namespace {

/// A client-side array on or off, unless the cache says it is already.
void setClientArray(GLenum array, bool& cached, bool on) {
    if (cached == on) {
        return;
    }
    if (on) {
        glEnableClientState(array);
    } else {
        glDisableClientState(array);
    }
    cached = on;
}

} // namespace

void setColorArray(bool on) {
    setClientArray(GL_COLOR_ARRAY, renderer().gl.colorArray, on);
}

void setTexCoordArray(bool on) {
    setClientArray(GL_TEXTURE_COORD_ARRAY, renderer().gl.texCoordArray, on);
}

void bindArrayBuffer(GLuint buffer) {
    auto& gl = renderer().gl;
    if (gl.arrayBuffer != buffer) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        gl.arrayBuffer = buffer;
    }
}

void bindElementBuffer(GLuint buffer) {
    auto& gl = renderer().gl;
    if (gl.elementBuffer != buffer) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
        gl.elementBuffer = buffer;
    }
}

void setVertexPointer(GLint components, const void* pointer) {
    auto& gl = renderer().gl;
    if (gl.vertexPointer == pointer && gl.vertexComponents == components &&
        gl.vertexBuffer == gl.arrayBuffer) {
        return;
    }
    glVertexPointer(components, GL_FLOAT, 0, pointer);
    gl.vertexPointer = pointer;
    gl.vertexComponents = components;
    gl.vertexBuffer = gl.arrayBuffer;
}

void setTexCoordPointer(GLint components, const void* pointer) {
    auto& gl = renderer().gl;
    // Only text uses texture coordinates, always two per vertex.
    if (gl.texCoordPointer == pointer && gl.texCoordBuffer == gl.arrayBuffer) {
        return;
    }
    glTexCoordPointer(components, GL_FLOAT, 0, pointer);
    gl.texCoordPointer = pointer;
    gl.texCoordBuffer = gl.arrayBuffer;
}

void forgetBuffer(GLuint buffer) {
    auto& gl = renderer().gl;
    if (gl.arrayBuffer == buffer) {
        gl.arrayBuffer = 0;
    }
    if (gl.elementBuffer == buffer) {
        gl.elementBuffer = 0;
    }
    // A pointer into a deleted buffer must be set again even if a new buffer gets its name.
    if (gl.vertexBuffer == buffer) {
        gl.vertexPointer = nullptr;
        gl.vertexComponents = 0;
    }
    if (gl.texCoordBuffer == buffer) {
        gl.texCoordPointer = nullptr;
    }
}

bool projectToWindow(const Vec3f& point, float& x, float& y) {
    const auto& r = renderer();
    if (r.viewportWidth <= 0 || r.viewportHeight <= 0) {
        return false;
    }
    const Vec3f eye = transformPoint(point);
    const Matrix4& p = r.projection;
    const float cx = p[0] * eye.x + p[4] * eye.y + p[8] * eye.z + p[12];
    const float cy = p[1] * eye.x + p[5] * eye.y + p[9] * eye.z + p[13];
    const float cw = p[3] * eye.x + p[7] * eye.y + p[11] * eye.z + p[15];
    if (!(cw > 0.0f)) {
        return false;
    }
    x = (cx / cw + 1.0f) * 0.5f * static_cast<float>(r.viewportWidth);
    y = (1.0f - cy / cw) * 0.5f * static_cast<float>(r.viewportHeight);
    return std::isfinite(x) && std::isfinite(y);
}

void loadPixelProjection() {
    const auto& r = renderer();
    const float w = static_cast<float>(std::max(r.viewportWidth, 1));
    const float h = static_cast<float>(std::max(r.viewportHeight, 1));
    // glOrtho(0, w, h, 0, -1, 1).
    Matrix4 ortho = identity;
    ortho[0] = 2.0f / w;
    ortho[5] = -2.0f / h;
    ortho[10] = -1.0f;
    ortho[12] = -1.0f;
    ortho[13] = 1.0f;
    uploadProjection(ortho);
    glLoadIdentity();
    renderer().gl.modelviewIdentity = true;
    state().matrixDirty = true; // the drawing coordinates come back at the next draw
}

void restoreProjection() {
    uploadProjection(renderer().projection);
}

} // namespace detail
} // namespace stage
