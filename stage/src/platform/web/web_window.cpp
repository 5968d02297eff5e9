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
//
// WebGL fixes multisampling when a context is made, and a canvas keeps its first context for
// good; the sketch's antialiasing (stage::enableAntiAliasing) may change at any frame. So the
// context follows it through a new canvas: where the style asks for other than the context
// has, before a frame draws, a copy of the canvas takes its place with a context made to
// match, and every GL object is made again in it as after a context the browser gave back.
// The swap and that frame's drawing happen in the one animation frame, which the browser
// shows whole: the page never sees a canvas without its picture.
#include "core/seam/backend_events.h"
#include "core/seam/platform.h"
#include "platform/web/web_platform.h"
#include "stage/events.h"
#include "stage/graphics.h"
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
        Module['stageCanvasObserver'] = observer; // for a canvas that takes this one's place
    }
});
// clang-format on

// clang-format off
EM_JS(bool, pageHasCanvas, (), { return Module['canvas'] instanceof HTMLCanvasElement; });
// clang-format on

// The canvas on the page gives its place to another, which is Module.canvas from then on,
// with the focus if it had it and watched instead of it: to a copy of itself (its id, size,
// attributes and place, without its context or listeners), the one shown being kept aside
// until commitCanvas, or, `back`, to the canvas kept aside. Within one task nothing of it is
// shown.
// clang-format off
EM_JS(void, exchangeCanvas, (bool back), {
    const shown = Module['canvas'];
    const other = back ? Module['stageReplacedCanvas'] : shown.cloneNode(false);
    if (back) {
        delete Module['stageReplacedCanvas'];
    } else {
        Module['stageReplacedCanvas'] = shown;
    }
    const focused = document.activeElement === shown;
    shown.replaceWith(other);
    Module['canvas'] = other;
    if (focused) {
        other.focus({ preventScroll: true });
    }
    const observer = Module['stageCanvasObserver'];
    if (observer) {
        observer.unobserve(shown);
        observer.observe(other);
    }
});
// clang-format on

// The new canvas stays; the old one's context (Emscripten's record of it, `handle`, still
// there) gives its memory back now rather than whenever the page is collected. Its loss is
// told to no one: the canvas is off the page, and Emscripten lets go of it next.
// clang-format off
EM_JS(void, commitCanvas, (int handle), {
    delete Module['stageReplacedCanvas'];
    const record = GL.contexts[handle];
    const lose = record && record.GLctx.getExtension('WEBGL_lose_context');
    if (lose) {
        lose.loseContext();
    }
});
// clang-format on

// clang-format off
EM_JS(int, canvasItselfFullscreen, (), { return document.fullscreenElement === Module['canvas']; });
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

// Multisampling where the window was made with samples and the style asks for antialiasing,
// but not from two device pixels to the CSS pixel: edges are sharp there without it, which
// would fill four samples for each of those pixels.
bool wantsMultisampling() {
    const bool dense = emscripten_get_device_pixel_ratio() >= 2.0;
    return state().antialias && getAntiAliasing() && !dense;
}

// The canvas's context as stage draws with it, multisampled or not.
int makeContext(bool multisampled) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    // Opaque: the page would otherwise show through wherever blending leaves alpha below 1.
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = multisampled ? EM_TRUE : EM_FALSE;
    attributes.premultipliedAlpha = EM_TRUE;
    attributes.preserveDrawingBuffer = EM_FALSE;
    // A software rasteriser (no GPU) still draws the page.
    attributes.failIfMajorPerformanceCaveat = EM_FALSE;
    attributes.enableExtensionsByDefault = EM_TRUE;
    return emscripten_webgl_create_context(canvasTarget, &attributes);
}

// A context as the style and the ratio ask now, recorded so; a refusal before is forgotten.
int makeMatchingContext() {
    WebWindowState& web = state();
    web.multisampled = wantsMultisampling();
    web.refused = -1;
    return makeContext(web.multisampled);
}

void listenToContext();

// Draws with `handle` from now on: its listeners, and every GL object made again for it, as
// after a context the browser gave back.
void drawWith(int handle) {
    state().context = handle;
    emscripten_webgl_make_context_current(handle);
    listenToContext();
    listenToCanvas();
    contextRestored();
}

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
    const int handle = makeMatchingContext();
    if (handle <= 0) {
        log(LogLevel::Error, "the browser gave the WebGL context back, but it cannot be used");
        return EM_FALSE;
    }
    web.contextLost = false;
    drawWith(handle);
    log(LogLevel::Notice, "the browser gave the WebGL context back; drawing resumes");
    return EM_FALSE;
}

void listenToContext() {
    emscripten_set_webglcontextlost_callback(canvasTarget, nullptr, EM_FALSE, onContextLost);
    emscripten_set_webglcontextrestored_callback(canvasTarget, nullptr, EM_FALSE,
                                                 onContextRestored);
}

// Before each frame draws (after the app's update, where a sketch may have switched it, as
// after setup and the events since the last frame), the context is made to match the
// style's antialiasing and the ratio. A switch within the frame's drawing takes effect from
// the next frame: the picture of one frame is drawn by one context. Not while the browser
// has the context away (the one it gives back is made to match), nor while the canvas
// itself fills the screen or a finger holds it: a new element would end the full screen,
// and the finger's moves and lifting would stay with the old one. The frame after either
// ends, it switches.
void matchMultisampling() {
    WebWindowState& web = state();
    const bool wanted = wantsMultisampling();
    if (web.context == 0 || web.contextLost || wanted == web.multisampled ||
        web.refused == (wanted ? 1 : 0) || canvasItselfFullscreen() || fingerDown()) {
        return;
    }
    const int old = web.context;
    exchangeCanvas(false);
    const int handle = makeContext(wanted);
    if (handle <= 0) {
        exchangeCanvas(true); // the old one goes back, with its context
        // Not asked again, every frame, until the style asks for the other again.
        web.refused = wanted ? 1 : 0;
        log(LogLevel::Warning, wanted ? "the browser gave no multisampled WebGL context; edges "
                                        "stay hard"
                                      : "the browser gave no WebGL context without "
                                        "multisampling; edges stay smoothed");
        return;
    }
    web.multisampled = wanted;
    web.refused = -1;
    // The objects of the old context go with it, released while it is current; the new one
    // gets them again as a context given back does, its view included.
    emscripten_webgl_make_context_current(old);
    contextLost();
    commitCanvas(old);
    emscripten_webgl_destroy_context(old); // also drops the old canvas's listeners
    drawWith(handle);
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
    const int handle = makeMatchingContext();
    if (handle <= 0) {
        *error = "no WebGL: the browser gave the page no WebGL context to draw with";
        showPageStatus("no-webgl");
        return false;
    }
    web.context = handle;
    emscripten_webgl_make_context_current(handle);
    listenToContext();
    listenToCanvas();
    if (web.matchListener == 0) {
        web.matchListener =
            events().update.add([](EventArgs&) { matchMultisampling(); }, PriorityAfterApp);
    }
    return true;
}

void closeWindow() {
    WebWindowState& web = state();
    if (web.matchListener != 0) {
        events().update.remove(web.matchListener);
        web.matchListener = 0;
    }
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
