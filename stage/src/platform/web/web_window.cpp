// The browser backend's window: the page's canvas with its WebGL 1 context, its framebuffer,
// the browser's full screen, and a context the browser takes away and gives back.
//
// The window the program sees is the size it asked for (1280 x 720 for the sketch) at every
// size the page shows the canvas, every device pixel ratio and zoom, and in full screen, so
// that every size and pointer position is the same as on the desktop. The canvas's size on
// the page is the page's (web/index.html fits it to the viewport, and the browser
// letterboxes it in full screen); its framebuffer has the device pixels the picture covers
// there, at most the window's size times devicePixelRatio and twice the window's size
// (core/view.cpp), and the renderer scales the window's view onto it, so that a dense screen
// still gets sharp edges and text.
#include "core/seam/backend_events.h"
#include "core/seam/platform.h"
#include "platform/web/web_platform.h"
#include "stage/log.h"

#include <algorithm>
#include <cmath>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>

namespace stage::detail {

WebWindowState& webWindowState() {
    static WebWindowState* instance = new WebWindowState(); // never freed, as the core's context
    return *instance;
}

namespace {

WebWindowState& state() {
    return webWindowState();
}

// The canvas's box in the viewport, in CSS pixels: left, top, width and height. The picture
// is shown in it as large as fits (the page's object-fit: contain, and the browser's in full
// screen).
// clang-format off
EM_JS(void, readCanvasBox, (double* box), {
    const r = Module['canvas'].getBoundingClientRect();
    const values = [ r.left, r.top, r.width, r.height ];
    for (let i = 0; i < values.length; ++i) {
        HEAPF64[(box >> 3) + i] = values[i];
    }
});
// clang-format on

// A canvas the page lays out anew (its controls shown beside it, say) changes size, or moves
// within an element that does, without a resize of the window.
// clang-format off
EM_JS(void, watchCanvasBox, (), {
    if (typeof ResizeObserver === 'function') {
        const observer = new ResizeObserver(function() { Module['_stage_web_canvas_resized'](); });
        observer.observe(Module['canvas']);
        if (Module['canvas'].parentElement) {
            observer.observe(Module['canvas'].parentElement);
        }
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

// The view of the canvas as the page shows it now: the window's size, a framebuffer of the
// device pixels the picture covers, and where the picture is for the pointer.
View canvasView() {
    const WebWindowState& web = state();
    ViewBox box;
    double values[4] = {};
    readCanvasBox(values);
    box.left = values[0];
    box.top = values[1];
    box.width = values[2];
    box.height = values[3];
    return letterboxedView(web.width, web.height, box, emscripten_get_device_pixel_ratio());
}

void sizeCanvas(const View& view) {
    int width = 0, height = 0;
    emscripten_get_canvas_element_size(canvasTarget, &width, &height);
    if (width != view.surfaceWidth || height != view.surfaceHeight) {
        emscripten_set_canvas_element_size(canvasTarget, view.surfaceWidth, view.surfaceHeight);
    }
}

// Sizes the framebuffer to the canvas as it is shown, and reports the view; the window keeps
// its size.
void fitFramebuffer() {
    if (state().context == 0) {
        return;
    }
    viewChanged(platform::currentView());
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

bool openWindow(const WindowSettings& settings, View& view, std::string* error) {
    WebWindowState& web = state();
    web.width = std::max(1, settings.width);
    web.height = std::max(1, settings.height);
    web.antialias = settings.samples > 1;
    web.contextLost = false;
    // The canvas's attributes give the picture its aspect before it has its framebuffer.
    emscripten_set_canvas_element_size(canvasTarget, web.width, web.height);
    view = canvasView();
    sizeCanvas(view);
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

View currentView() {
    const View view = canvasView();
    sizeCanvas(view);
    return view;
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
    detail::WebWindowState& web = detail::webWindowState();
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
