// The browser backend's own header: its state and the seams between its files: the canvas and
// its WebGL context (web_window.cpp), the page's pointer, touch and key events (web_input.cpp),
// and the loop the browser drives with the page's status line (web_loop.cpp). Built with
// Emscripten on its html5.h. Each struct names the one file that keeps and writes it. Internal
// to the backend.
#pragma once

#include <string>
#include <unordered_map>

namespace stage::detail {

/// The element the program draws into and takes its pointer events from: the page's canvas,
/// which is also Emscripten's Module.canvas.
constexpr const char* canvasTarget = "#canvas";

/// Written only by web_window.cpp.
struct WebWindowState {
    bool started = false;
    int context = 0; // Emscripten's handle of the WebGL context, 0 when there is none
    bool contextLost = false;
    // The window the program asked for, in its own pixels, whatever the canvas's framebuffer.
    int width = 1, height = 1;
    // The window was asked for multisampling (its settings' samples).
    bool antialias = false;
    // What the context was made with: multisampled or not. WebGL fixes it with the context.
    bool multisampled = false;
    // The multisampling (1) or its absence (0) that the browser last refused a context for,
    // not asked for again until the other is; -1 for none.
    int refused = -1;
    // The listener, after the app's, of each frame's update, where the context is matched to
    // the style's antialiasing before the frame draws; 0 when none.
    int matchListener = 0;
    // The canvas is the browser's full-screen element, or has asked to be.
    bool fullscreen = false;
};

/// What turns the page's key and touch events into stage's (what a press delivered is the
/// core's). Written only by web_input.cpp.
struct WebInputState {
    // The number each physical key has been given for the core, by its name: its
    // KeyboardEvent.code, or "page " and the value of one of the page's own keys.
    std::unordered_map<std::string, int> keyNumbers;
    // The finger that is the pointer, -1 when none touches.
    long finger = -1;
};

/// Written only by web_loop.cpp.
struct WebLoopState {
    bool running = false;   // the browser calls the frames
    bool drewFirst = false; // the page has been told that the program runs
    int swapInterval = 1;   // 1: a frame per display refresh; 0: as often as the browser lets
    // What the page reads of the last frame drawn (platform::frameDrawn).
    double lastDrawSeconds = 0.0;
    std::string bitmapText;
};

/// The window's state, for the files that read it (web_window.cpp keeps it).
WebWindowState& webWindowState();

// web_input.cpp, for the window.
/// Listens to the canvas's pointer, touch and wheel events; again after the context was made
/// anew, since Emscripten drops a canvas's listeners with its context.
void listenToCanvas();
/// Listens to the window's keys, pointer moves and releases and its loss of focus, once.
void listenToWindow();
/// Whether a finger holds the canvas: its moves and lifting stay with the element it touched.
bool fingerDown();

// web_window.cpp, for the input.
/// Whether the canvas is full screen, where Escape belongs to the browser.
bool canvasFullscreen();

// web_loop.cpp, for the window.
/// Gives the page what it may call: Module.stageSetLogLevel(level), stage's log threshold.
void connectPage();
/// The page's status line (Module.stageStatus, when the page has one): "running", "ended",
/// "no-webgl" or "error".
void showPageStatus(const char* state);

} // namespace stage::detail
