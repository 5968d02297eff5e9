// The browser backend's window: the page's canvas with its WebGL 1 context, its framebuffer
// in device pixels, the browser's full screen, and a context the browser takes away and gives
// back.
//
// The canvas's size on the page is the page's (shown at its CSS size, say, or smaller to fit
// the viewport); the framebuffer is the program's: the size asked for in CSS pixels times
// devicePixelRatio, as a dense desktop screen gives a window of that many points, and in full
// screen the screen's size times the same ratio.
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

// Where the canvas is and how large the page shows it, in CSS pixels, against the size of its
// framebuffer: left, top, shown width, shown height, framebuffer width and height.
// clang-format off
EM_JS(void, readCanvasBox, (double* box), {
    const canvas = Module['canvas'];
    const r = canvas.getBoundingClientRect();
    const values = [ r.left, r.top, r.width, r.height, canvas.width, canvas.height ];
    for (let i = 0; i < values.length; ++i) {
        HEAPF64[(box >> 3) + i] = values[i];
    }
});
// clang-format on

// clang-format off
EM_JS(bool, pageHasCanvas, (), { return Module['canvas'] instanceof HTMLCanvasElement; });
// clang-format on

// clang-format off
EM_JS(int, canvasIsFullscreenElement, (), {
    return document.fullscreenElement === Module['canvas'];
});
// clang-format on

// The request is answered later: the canvas's full-screen change, or a refusal (no user
// gesture, a frame that does not allow it), which must not be left as an unhandled rejection.
// clang-format off
EM_JS(int, requestCanvasFullscreen, (), {
    const canvas = Module['canvas'];
    if (!document.fullscreenEnabled || !canvas.requestFullscreen) {
        return 0;
    }
    canvas.requestFullscreen().catch(function() { Module['_stage_web_fullscreen_refused'](); });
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

int devicePixels(double cssPixels) {
    return std::max(1,
                    static_cast<int>(std::lround(cssPixels * emscripten_get_device_pixel_ratio())));
}

// The framebuffer the canvas should have now; resized, and reported, when it has another.
void fitFramebuffer() {
    const WebWindowState& web = state();
    if (web.context == 0) {
        return;
    }
    int width = devicePixels(web.windowedWidth), height = devicePixels(web.windowedHeight);
    if (web.fullscreen) {
        double cssWidth = 0.0, cssHeight = 0.0;
        emscripten_get_element_css_size(canvasTarget, &cssWidth, &cssHeight);
        width = devicePixels(cssWidth);
        height = devicePixels(cssHeight);
    }
    int now = 0, nowHeight = 0;
    emscripten_get_canvas_element_size(canvasTarget, &now, &nowHeight);
    if (now != width || nowHeight != height) {
        emscripten_set_canvas_element_size(canvasTarget, width, height);
    }
    framebufferResized(width, height);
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
    attributes.antialias = state().antialias ? EM_TRUE : EM_FALSE;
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
    double box[6] = {};
    readCanvasBox(box);
    CanvasPlacement placement;
    placement.left = box[0];
    placement.top = box[1];
    placement.scaleX = box[2] > 0.0 ? box[4] / box[2] : 1.0;
    placement.scaleY = box[3] > 0.0 ? box[5] / box[3] : 1.0;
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
    web.windowedWidth = std::max(1, settings.width);
    web.windowedHeight = std::max(1, settings.height);
    web.antialias = settings.samples > 1;
    web.contextLost = false;
    emscripten_set_canvas_element_size(canvasTarget, devicePixels(web.windowedWidth),
                                       devicePixels(web.windowedHeight));
    const int handle = makeContext();
    if (handle <= 0) {
        *error = "no WebGL: the browser gave the page no WebGL context to draw with";
        showPageStatus("no-webgl");
        return false;
    }
    web.context = handle;
    emscripten_webgl_make_context_current(handle);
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

void framebufferSize(int& width, int& height) {
    emscripten_get_canvas_element_size(canvasTarget, &width, &height);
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
    const double ratio = emscripten_get_device_pixel_ratio();
    state().windowedWidth = width / ratio;
    state().windowedHeight = height / ratio;
    if (!state().fullscreen) {
        emscripten_set_canvas_element_size(canvasTarget, width, height);
    }
}

void refreshFramebufferSize() {
    int width = 0, height = 0;
    framebufferSize(width, height);
    framebufferResized(width, height);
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
