// The browser backend's window: the page's canvas with its WebGL 1 context, its framebuffer,
// the browser's full screen, and a context the browser takes away and gives back.
//
// The window the program sees is the size it asked for (1280 x 720 for the sketch) at every
// size the page shows the canvas, every device pixel ratio and zoom, and in full screen, so
// that every size and pointer position is the same as on the desktop. The canvas's size on
// the page is the page's (web/index.html fits it to the viewport, and the browser
// letterboxes it in full screen); its framebuffer has the device pixels the picture covers
// there, at most the window's size times devicePixelRatio (and twice the window's size), and
// the renderer scales the window's view onto it, so that a dense screen still gets sharp edges
// and text.
#include "core/context.h"
#include "platform/backend_events.h"
#include "platform/platform.h"
#include "stage/log.h"

#include <algorithm>
#include <cmath>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>

namespace stage::detail {

namespace {

WebWindowState& state() {
    return context().backend.webWindow;
}

// Where the picture is in the viewport and how large it is shown, in CSS pixels: left, top,
// width and height of the largest box of the framebuffer's aspect that the canvas's box
// holds, centred in it (the page's object-fit: contain, and the browser's in full screen).
// clang-format off
EM_JS(void, readPictureBox, (double* box), {
    const canvas = Module['canvas'];
    const r = canvas.getBoundingClientRect();
    const aspect = canvas.width > 0 && canvas.height > 0 ? canvas.width / canvas.height : 1;
    const width = Math.min(r.width, r.height * aspect);
    const height = Math.min(r.height, r.width / aspect);
    const values = [ r.left + (r.width - width) / 2, r.top + (r.height - height) / 2, width, height ];
    for (let i = 0; i < values.length; ++i) {
        HEAPF64[(box >> 3) + i] = values[i];
    }
});
// clang-format on

// A canvas the page lays out anew (its controls shown beside it, say) changes size without
// a resize of the window.
// clang-format off
EM_JS(void, watchCanvasBox, (), {
    if (typeof ResizeObserver === 'function') {
        new ResizeObserver(function() { Module['_stage_web_canvas_resized'](); })
            .observe(Module['canvas']);
    }
});
// clang-format on

// clang-format off
EM_JS(bool, pageHasCanvas, (), { return Module['canvas'] instanceof HTMLCanvasElement; });
// clang-format on

// What fills the screen: the page's Module.stageFullscreenTarget (the canvas with the page's
// own controls round it), else the canvas alone.
// clang-format off
EM_JS(int, canvasIsFullscreenElement, (), {
    const target = Module['stageFullscreenTarget'] || Module['canvas'];
    return document.fullscreenElement === target;
});
// clang-format on

// The request is answered later: the full-screen change, or a refusal (no user gesture, a
// frame that does not allow it), which must not be left as an unhandled rejection.
// clang-format off
EM_JS(int, requestCanvasFullscreen, (), {
    const target = Module['stageFullscreenTarget'] || Module['canvas'];
    if (!document.fullscreenEnabled || !target.requestFullscreen) {
        return 0;
    }
    target.requestFullscreen().catch(function() { Module['_stage_web_fullscreen_refused'](); });
    return 1;
});
// clang-format on

// clang-format off
EM_JS(void, exitDocumentFullscreen, (), {
    if (document.fullscreenElement) {
        document.exitFullscreen().catch(function() {});
    }
});
// clang-format on

// clang-format off
EM_JS(void, setDocumentTitle, (const char* title), { document.title = UTF8ToString(title); });
// clang-format on

// At most two framebuffer pixels to each of the window's, which for the sketch's 1280 x 720 is
// 2560 x 1440. Past that, more pixels no longer show: it is the density from which edges are
// sharp without multisampling (makeContext), and where the picture is shown at its own size, a
// pixel is then half a CSS pixel, under a minute of arc at the distance a screen is read from,
// finer than the eye resolves. Every pixel is filled every frame, on the CPU where WebGL is
// drawn in software: a desktop at five device pixels to the CSS pixel would otherwise fill
// 6400 x 3600, and one at three 3840 x 2160, more pixels than a desktop at one fills samples
// (1280 x 720, four each).
constexpr double maxFramebufferScale = 2.0;

// The framebuffer for the picture as it is shown now: the device pixels it covers, at most
// the window's size times devicePixelRatio and times maxFramebufferScale, in the window's
// aspect.
void framebufferFor(int& width, int& height) {
    const WebWindowState& web = state();
    double box[4] = {};
    readPictureBox(box);
    const double ratio = emscripten_get_device_pixel_ratio();
    const double shown = std::min(box[2], box[3] * web.width / web.height);
    const double scale = std::min({shown * ratio / web.width, ratio, maxFramebufferScale});
    width = std::max(1, static_cast<int>(std::lround(web.width * scale)));
    height = std::max(1, static_cast<int>(std::lround(web.height * scale)));
}

// Sizes the framebuffer to the canvas as it is shown, and the view to the framebuffer; the
// window keeps its size.
void fitFramebuffer() {
    const WebWindowState& web = state();
    if (web.context == 0) {
        return;
    }
    int width = 0, height = 0;
    framebufferFor(width, height);
    int now = 0, nowHeight = 0;
    emscripten_get_canvas_element_size(canvasTarget, &now, &nowHeight);
    if (now != width || nowHeight != height) {
        emscripten_set_canvas_element_size(canvasTarget, width, height);
    }
    drawingSurfaceResized(width, height);
    framebufferResized(web.width, web.height);
}

EM_BOOL onFullscreenChange(int, const EmscriptenFullscreenChangeEvent*, void*) {
    WebWindowState& web = state();
    const bool full = canvasIsFullscreenElement() != 0;
    if (full == web.fullscreen && !full) {
        return EM_FALSE;
    }
    web.fullscreen = full;
    fitFramebuffer();
    if (!full) {
        fullscreenEnded();
    }
    return EM_FALSE;
}

// A zoom of the page changes devicePixelRatio along with the viewport's size in CSS pixels,
// which fires resize; in full screen the viewport is the canvas.
EM_BOOL onResize(int, const EmscriptenUiEvent*, void*) {
    fitFramebuffer();
    return EM_FALSE;
}

int makeContext() {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    // Opaque: the page would otherwise show through wherever blending leaves alpha below 1.
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    // Where a CSS pixel has two device pixels or more, edges are sharp without multisampling,
    // which would fill four samples for each of them. The ratio is known here, and a rotation
    // of the screen keeps it.
    const bool dense = emscripten_get_device_pixel_ratio() >= 2.0;
    attributes.antialias = state().antialias && !dense ? EM_TRUE : EM_FALSE;
    attributes.premultipliedAlpha = EM_TRUE;
    attributes.preserveDrawingBuffer = EM_FALSE;
    // A software rasteriser (no GPU) still draws the page.
    attributes.failIfMajorPerformanceCaveat = EM_FALSE;
    attributes.enableExtensionsByDefault = EM_TRUE;
    return emscripten_webgl_create_context(canvasTarget, &attributes);
}

void listenToContext();

// The loop goes on updating without drawing until the context is back.
EM_BOOL onContextLost(int, const void*, void*) {
    WebWindowState& web = state();
    if (!web.contextLost) {
        web.contextLost = true;
        log(LogLevel::Warning,
            "the browser took the WebGL context away; drawing pauses until it gives it back");
        contextLost();
    }
    return EM_TRUE; // without preventDefault the browser never gives it back
}

// Emscripten keeps per-context records (the extensions it enabled among them) that belong to
// the context as it was; a fresh record on the same canvas gets them again.
EM_BOOL onContextRestored(int, const void*, void*) {
    WebWindowState& web = state();
    if (web.context != 0) {
        emscripten_webgl_destroy_context(web.context); // also drops the canvas's listeners
        web.context = 0;
    }
    web.context = makeContext();
    if (web.context <= 0) {
        web.context = 0;
        log(LogLevel::Error, "the browser gave the WebGL context back, but it cannot be used");
        return EM_FALSE;
    }
    emscripten_webgl_make_context_current(web.context);
    listenToContext();
    listenToCanvas();
    web.contextLost = false;
    contextRestored();
    log(LogLevel::Notice, "the browser gave the WebGL context back; drawing resumes");
    return EM_FALSE;
}

void listenToContext() {
    emscripten_set_webglcontextlost_callback(canvasTarget, nullptr, EM_FALSE, onContextLost);
    emscripten_set_webglcontextrestored_callback(canvasTarget, nullptr, EM_FALSE,
                                                 onContextRestored);
}

} // namespace

CanvasPlacement canvasPlacement() {
    double box[4] = {};
    readPictureBox(box);
    CanvasPlacement placement;
    placement.left = box[0];
    placement.top = box[1];
    placement.scaleX = box[2] > 0.0 ? state().width / box[2] : 1.0;
    placement.scaleY = box[3] > 0.0 ? state().height / box[3] : 1.0;
    return placement;
}

bool canvasFullscreen() {
    return state().fullscreen;
}

namespace platform {

bool start(std::string* error) {
    WebWindowState& web = state();
    if (web.started) {
        return true;
    }
    if (!pageHasCanvas()) {
        *error = "no canvas: the page gave the program no canvas to draw into";
        return false;
    }
    emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE,
                                             onFullscreenChange);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onResize);
    listenToWindow();
    watchCanvasBox();
    connectPage();
    web.started = true;
    return true;
}

void terminate() {
    if (state().started) {
        emscripten_html5_remove_all_event_listeners();
        state().started = false;
    }
}

bool openWindow(const WindowSettings& settings, std::string* error) {
    WebWindowState& web = state();
    web.width = std::max(1, settings.width);
    web.height = std::max(1, settings.height);
    web.antialias = settings.samples > 1;
    web.contextLost = false;
    // The canvas's attributes give the picture its aspect before it has its framebuffer.
    emscripten_set_canvas_element_size(canvasTarget, web.width, web.height);
    int width = 0, height = 0;
    framebufferFor(width, height);
    emscripten_set_canvas_element_size(canvasTarget, width, height);
    const int handle = makeContext();
    if (handle <= 0) {
        *error = "no WebGL: the browser gave the page no WebGL context to draw with";
        showPageStatus("no-webgl");
        return false;
    }
    web.context = handle;
    emscripten_webgl_make_context_current(handle);
    drawingSurfaceResized(width, height);
    listenToContext();
    listenToCanvas();
    return true;
}

void closeWindow() {
    WebWindowState& web = state();
    if (web.context == 0) {
        return;
    }
    if (web.fullscreen) {
        exitDocumentFullscreen();
        web.fullscreen = false;
    }
    emscripten_webgl_destroy_context(web.context);
    web.context = 0;
}

void makeContextCurrent() {
    if (state().context != 0) {
        emscripten_webgl_make_context_current(state().context);
    }
}

// The window's, which the view keeps; the canvas's own is the renderer's surface.
void framebufferSize(int& width, int& height) {
    width = static_cast<int>(state().width);
    height = static_cast<int>(state().height);
}

// The canvas is always shown; the browser presents what a frame drew once the frame returns;
// and the page's events arrive, each at once, between the frames the browser calls. No other
// program can take the page's canvas away: it is never reported lost.
void showWindow() {}
void swapBuffers() {}
void pollEvents() {}

// A page has no close control of its own.
bool closeRequested() {
    return false;
}

bool enterFullscreen() {
    if (requestCanvasFullscreen() == 0) {
        log(LogLevel::Warning, "full screen: this page may not fill the screen");
        return false;
    }
    state().fullscreen = true;
    return true;
}

void leaveFullscreen() {
    exitDocumentFullscreen();
}

void setFramebufferShape(int width, int height) {
    state().width = width;
    state().height = height;
}

void refreshFramebufferSize() {
    fitFramebuffer();
}

void setTitle(const std::string& title) {
    setDocumentTitle(title.c_str());
}

// A page cannot minimise or restore the browser's window.
void iconify() {}
void restore() {}

// Browsers do not tell; the frames come at the display's rate anyway.
double refreshRate() {
    return 0.0;
}

} // namespace platform

} // namespace stage::detail

/// The browser refused the canvas's full-screen request: the window stays windowed.
extern "C" EMSCRIPTEN_KEEPALIVE void stage_web_fullscreen_refused() {
    using namespace stage;
    detail::WebWindowState& web = detail::context().backend.webWindow;
    if (!web.fullscreen || detail::canvasIsFullscreenElement()) {
        return;
    }
    web.fullscreen = false;
    log(LogLevel::Warning, "full screen: the browser refused it");
    detail::fullscreenEnded();
}

/// The canvas's box changed on the page.
extern "C" EMSCRIPTEN_KEEPALIVE void stage_web_canvas_resized() {
    stage::detail::fitFramebuffer();
}
