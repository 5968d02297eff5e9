// The renderer: its state, and its hooks for the context, the view and the frame, and for
// the public drawing calls. The drawers are drawers.cpp's, the programs and the stream's
// buffers programs.cpp's and stream.cpp's.
#include "render/renderer.h"

#include "render/gl.h"
#include "render/gl_state_cache.h"
#include "render/programs.h"
#include "render/projection.h"
#include "render/stream.h"

#include <algorithm>

namespace stage::detail {

// Made on first use and never destroyed, as the platform context is (core/context.h): a GPU
// object that a static destructor releases still finds it.
RendererState& renderer() {
    static RendererState* state = new RendererState();
    return *state;
}

// The context, the view and the frame.

void rendererContextCreated() {
    auto& r = renderer();
    r.ready = true;
    ++r.contextGeneration;
    GLint maxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    r.maxWidth = maxViewport[0];
    r.maxHeight = maxViewport[1];
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    r.depthBits = depthBits;
    // Sixteen depth steps per order keep neighbours apart through the rounding of the depth
    // to the buffer's bits; with too few bits, shapes keep the order of the calls instead.
    r.orderCapacity = depthBits >= 12 ? 1u << (std::min(depthBits, 24) - 4) : 0u;
    r.orders = 0;
    r.depthNeedsClear = true;
#ifdef STAGE_GLES2
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    r.uintIndices = extensions != nullptr && std::strstr(extensions, "OES_element_index_uint");
#else
    r.uintIndices = true;
#endif
    discardStream();

    glDisable(GL_CULL_FACE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Equal depths belong to one shape, which then covers itself (blending twice where it
    // overlaps itself, as drawn without depths).
    glDepthFunc(GL_LEQUAL);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glStateContextCreated();
    r.viewportWidth = -1; // a new context: its viewport is set whatever the size
}

void rendererContextDestroyed() {
    discardStream();
    releaseObjects();
    auto& r = renderer();
    r.ready = false;
    glStateContextDestroyed();
}

void rendererBeginFrame(bool clear, const Color& background) {
    auto& r = renderer();
    if (clear && rendererReady()) {
        rendererClear(background);
    } else {
        // The picture stays, but its depths belong to the frame before.
        flushStream();
        r.orders = 0;
        r.depthNeedsClear = true;
    }
}

void rendererEndFrame() {
    flushStream();
}

bool rendererCanPresent(int surfaceWidth, int surfaceHeight) {
    const auto& r = renderer();
    return surfaceWidth <= r.maxWidth && surfaceHeight <= r.maxHeight;
}

void rendererSetView(int width, int height, int surfaceWidth, int surfaceHeight) {
    auto& r = renderer();
    surfaceWidth = std::max(surfaceWidth, 0);
    surfaceHeight = std::max(surfaceHeight, 0);
    if (surfaceWidth != r.surfaceWidth || surfaceHeight != r.surfaceHeight) {
        r.viewportWidth = -1; // the next view sets the viewport anew
    }
    r.viewWidth = std::max(width, 0);
    r.viewHeight = std::max(height, 0);
    r.surfaceWidth = surfaceWidth;
    r.surfaceHeight = surfaceHeight;
}

// For the public drawing calls.

bool rendererReady() {
    return renderer().ready;
}

void rendererClear(const Color& c) {
    flushStream();
    const float l = Color::limit();
    glClearColor(c.r / l, c.g / l, c.b / l, c.a / l);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    auto& r = renderer();
    r.orders = 0;
    r.depthNeedsClear = false;
}

void rendererSetMultisampling(bool on) {
#ifdef STAGE_GLES2
    (void)on; // WebGL multisamples as the canvas was made, with no switch
#else
    flushStream(); // what was drawn before is drawn as it was then
    if (on) {
        glEnable(GL_MULTISAMPLE);
    } else {
        glDisable(GL_MULTISAMPLE);
    }
#endif
}

void rendererSetScreenView() {
    auto& r = renderer();
    const int width = r.viewWidth, height = r.viewHeight;
    if (width != r.viewportWidth || height != r.viewportHeight) {
        flushStream(); // drawn in the view they were made for
        r.viewportWidth = width;
        r.viewportHeight = height;
        r.projection = screenProjection(width, height);
        r.projectionRevision = r.nextRevision++;
        r.pixelProjection = detail::pixelProjection(width, height);
        r.pixelProjectionRevision = r.nextRevision++;
        if (rendererReady()) {
            glViewport(0, 0, r.surfaceWidth, r.surfaceHeight);
        }
    }
}

bool rendererHasUintIndices() {
    return renderer().uintIndices;
}

unsigned long long rendererContextGeneration() {
    return renderer().contextGeneration;
}

const Matrix4& rendererProjection() {
    return renderer().projection;
}

bool projectToWindow(const DrawStyle& draw, const Vec3f& point, float& x, float& y) {
    const auto& r = renderer();
    return projectToViewport(r.projection, r.viewportWidth, r.viewportHeight,
                             transformAffine(draw.matrix, point), x, y);
}

} // namespace stage::detail
