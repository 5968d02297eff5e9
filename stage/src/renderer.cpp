// The fixed-function renderer: GL's defaults for a new context, the frame's clear and view,
// the colour array, and the preparation of every untextured draw. Drawing goes through vertex
// arrays and touches GL only where its state differs from what the cache says GL holds.
#include "renderer.h"

#include "context.h"
#include "projection.h"
#include "stage/graphics.h"
#include "stage/window.h"

#include <algorithm>
#include <cstdint>

namespace stage::detail {

namespace {

RendererState& renderer() {
    return context().renderer;
}

void uploadProjection(const Matrix4& projection) {
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection.data());
    glMatrixMode(GL_MODELVIEW);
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
    setColorPointer(r.vertexColors.data());
}

void prepareStyle(GLenum polygonMode, std::size_t vertexCount) {
    setTexture(0);
    setTexCoordArray(false);
    const Style& style = getStyle();
    const Color& c = style.color;
    // An opaque colour blended over anything is the colour itself, so GL's blending stays
    // off for it: switching it on and off around every opaque line costs the driver a
    // pipeline change and a copy of its state per draw.
    setBlending(style.blending && c.a < 255);
    useVertexColors(c, vertexCount);
    setPolygonMode(polygonMode);
}

/// Carries `count` points (x, y, z each) through the current matrix, in place. False, with
/// the points untouched, when the matrix is not affine and only GL can apply it.
bool transformInPlace(float* xyz, std::size_t count) {
    const Matrix4& m = getCurrentMatrix();
    if (!isAffine(m)) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i, xyz += 3) {
        const Vec3f p = transformAffine(m, {xyz[0], xyz[1], xyz[2]});
        xyz[0] = p.x;
        xyz[1] = p.y;
        xyz[2] = p.z;
    }
    return true;
}

} // namespace

// Hooks.

void rendererContextCreated() {
    auto& r = renderer();
    r.ready = true;
    ++r.contextGeneration;
    GLint maxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    r.maxWidth = maxViewport[0];
    r.maxHeight = maxViewport[1];

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glStateContextCreated();
    rendererSetMultisampling(getAntiAliasing());

    setupScreen();
}

void rendererContextDestroyed() {
    releaseGlyphAtlas();
    auto& r = renderer();
    r.ready = false;
    glStateContextDestroyed();
}

void rendererBeginFrame() {
    if (getBackgroundAuto() && rendererReady()) {
        rendererClear(getBackgroundColor());
    }
    setupScreen();
}

void rendererEndFrame() {
    checkStacksAtFrameEnd();
}

bool rendererCanPresent(int width, int height) {
    return width <= renderer().maxWidth && height <= renderer().maxHeight;
}

// For the public drawing calls.

bool rendererReady() {
    return renderer().ready && hasWindow();
}

void rendererClear(const Color& c) {
    const float l = Color::limit();
    glClearColor(c.r / l, c.g / l, c.b / l, c.a / l);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void rendererSetMultisampling(bool on) {
    if (on) {
        glEnable(GL_MULTISAMPLE);
    } else {
        glDisable(GL_MULTISAMPLE);
    }
}

void rendererSetScreenView(int width, int height) {
    auto& r = renderer();
    r.viewportWidth = std::max(width, 0);
    r.viewportHeight = std::max(height, 0);
    r.projection = screenProjection(r.viewportWidth, r.viewportHeight);
    if (rendererReady()) {
        glViewport(0, 0, r.viewportWidth, r.viewportHeight);
        uploadProjection(r.projection);
    }
}

// Shapes are carried through the current matrix here rather than by GL: a new modelview for
// every small shape costs the driver more than transforming its few points.
void drawVertices(PrimitiveMode mode, float* xyz, std::size_t count) {
    if (transformInPlace(xyz, count)) {
        loadIdentityModelview();
        prepareStyle(GL_FILL, count);
    } else {
        prepareUntexturedDraw(GL_FILL, count);
    }
    bindArrayBuffer(0);
    setVertexPointer(3, xyz);
    glDrawArrays(glPrimitive(mode), 0, static_cast<GLsizei>(count));
}

// For the drawers.

unsigned long long rendererContextGeneration() {
    return renderer().contextGeneration;
}

GLenum glPrimitive(PrimitiveMode mode) {
    switch (mode) {
    case PrimitiveMode::Triangles:
        return GL_TRIANGLES;
    case PrimitiveMode::TriangleStrip:
        return GL_TRIANGLE_STRIP;
    case PrimitiveMode::TriangleFan:
        return GL_TRIANGLE_FAN;
    case PrimitiveMode::Lines:
        return GL_LINES;
    case PrimitiveMode::LineStrip:
        return GL_LINE_STRIP;
    case PrimitiveMode::LineLoop:
        return GL_LINE_LOOP;
    case PrimitiveMode::Points:
        return GL_POINTS;
    }
    return GL_TRIANGLES;
}

void prepareUntexturedDraw(GLenum polygonMode, std::size_t vertexCount) {
    loadModelview(getCurrentMatrix(), context().graphics.matrixRevision);
    prepareStyle(polygonMode, vertexCount);
}

bool projectToWindow(const Vec3f& point, float& x, float& y) {
    const auto& r = renderer();
    return projectToViewport(r.projection, r.viewportWidth, r.viewportHeight, transformPoint(point),
                             x, y);
}

void loadPixelProjection() {
    const auto& r = renderer();
    uploadProjection(pixelProjection(r.viewportWidth, r.viewportHeight));
    loadIdentityModelview();
}

void restoreProjection() {
    uploadProjection(renderer().projection);
}

} // namespace stage::detail
